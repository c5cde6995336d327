// Writes a fuzz target's seed inputs into a directory, one file each, for a
// libFuzzer run: write_seeds <directory> <seed path>...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "seed_inputs.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: write_seeds <directory> <seed path>...\n");
        return 2;
    }
    const std::filesystem::path directory(argv[1]);
    const std::vector<std::string> paths(argv + 2, argv + argc);
    const kolvo::fuzz::SeedInputs seeds = kolvo::fuzz::readSeedInputs(paths);
    if (!seeds.failure.empty()) {
        std::fprintf(stderr, "%s\n", seeds.failure.c_str());
        return 1;
    }
    std::filesystem::create_directories(directory);
    for (std::size_t i = 0; i < seeds.inputs.size(); ++i) {
        std::ofstream out(directory / ("seed-" + std::to_string(i)), std::ios::binary);
        out << seeds.inputs[i];
    }
    std::printf("wrote %zu seed inputs to %s\n", seeds.inputs.size(), directory.string().c_str());
    return 0;
}
