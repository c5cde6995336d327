// Decoding a large configuration: the whole file is parsed and decoded at start-up.
#include <benchmark/benchmark.h>

#include <string>

#include "config/config.hpp"

namespace {

constexpr std::size_t kTargetSize = 1 << 20;

// About 1 MiB in the file's usual block style: a horn mapping, then long lists of
// times and days, with comments and quoted entries mixed in.
std::string blockConfig() {
    std::string yaml =
        "# generated\nhorn:\n  url: http://192.168.1.50/cgi-bin/horn?action=play\n"
        "  username: admin\n  password: \"0123\"\n";
    for (int i = 0; i < 200; ++i) {
        yaml += "  key" + std::to_string(i) + ": value " + std::to_string(i) + "\n";
    }
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    std::string times = "times:\n";
    std::string dayList = "days:\n";
    for (int i = 0; yaml.size() + times.size() + dayList.size() < kTargetSize; ++i) {
        char t[16];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
        times += i % 7 == 0 ? std::string("  - \"") + t + "\"  # quoted\n"
                            : std::string("  - ") + t + "\n";
        if (i % 4 == 0) {
            dayList += std::string("  - ") + days[i / 4 % 5] + "\n";
        }
    }
    return yaml + times + dayList;
}

// About 1 MiB of flow lists and anchors: one line per list, aliases reusing them.
std::string flowConfig() {
    std::string yaml = "base: &base {url: http://horn.local/play, username: admin}\n";
    yaml += "horn: {<<: *base, password: s3cret}\n";
    int n = 0;
    while (yaml.size() < kTargetSize) {
        std::string list = "l" + std::to_string(n) + ": &l" + std::to_string(n) + " [";
        for (int i = 0; i < 1000; ++i) {
            list += i ? ", 08:00:00" : "08:00:00";
        }
        yaml += list + "]\n";
        ++n;
    }
    yaml += "times: *l0\ndays: [Monday, Friday]\n";
    return yaml;
}

void decodeBench(benchmark::State& state, const std::string& yaml) {
    for (auto _ : state) {
        kolvo::config record;
        auto error = kolvo::decodeConfig(yaml, record);
        benchmark::DoNotOptimize(record);
        if (error) {
            state.SkipWithError(error->text.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * yaml.size()));
    state.counters["input_bytes"] = static_cast<double>(yaml.size());
}

void BM_DecodeBlockConfig1MiB(benchmark::State& state) {
    decodeBench(state, blockConfig());
}
void BM_DecodeFlowConfig1MiB(benchmark::State& state) {
    decodeBench(state, flowConfig());
}

BENCHMARK(BM_DecodeBlockConfig1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFlowConfig1MiB)->Unit(benchmark::kMillisecond);

}  // namespace
