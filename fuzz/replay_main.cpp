// Replays a fuzz target's seeds once, outside libFuzzer: each seed input goes to
// LLVMFuzzerTestOneInput, which aborts when a property fails. The arguments are
// seed paths as readSeedInputs takes them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "seed_inputs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    const std::vector<std::string> paths(argv + 1, argv + argc);
    const kolvo::fuzz::SeedInputs seeds = kolvo::fuzz::readSeedInputs(paths);
    if (!seeds.failure.empty()) {
        std::fprintf(stderr, "%s\n", seeds.failure.c_str());
        return 1;
    }
    if (seeds.inputs.empty()) {
        std::fprintf(stderr, "no seed inputs\n");
        return 1;
    }
    for (std::size_t i = 0; i < seeds.inputs.size(); ++i) {
        std::fprintf(stderr, "%s\n", seeds.names[i].c_str());
        const std::string& input = seeds.inputs[i];
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("replayed %zu seed inputs\n", seeds.inputs.size());
    return 0;
}
