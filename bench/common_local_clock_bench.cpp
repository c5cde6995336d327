// The cost of reading the local time once: the schedule does it at every pass
// and the log at every line, and each reading looks up the system's zone again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "common/local_clock.hpp"

namespace {

// Runs the benchmark with TZ set to `zone`, or unset (the system zone file) for nullptr.
class ZoneSetting {
  public:
    explicit ZoneSetting(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
        }
        if (zone) {
            setenv("TZ", zone, 1);
        } else {
            unsetenv("TZ");
        }
    }
    ~ZoneSetting() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }
    ZoneSetting(const ZoneSetting&) = delete;
    ZoneSetting& operator=(const ZoneSetting&) = delete;

  private:
    std::optional<std::string> saved_;
};

void readLocalTime(benchmark::State& state, const char* zone) {
    const ZoneSetting setting(zone);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kolvo::localTimeNow());
    }
}

// The system zone file, looked at on every reading (TZ unset: the usual service).
void BM_LocalTimeNowSystemZone(benchmark::State& state) {
    readLocalTime(state, nullptr);
}
BENCHMARK(BM_LocalTimeNowSystemZone);

// A zone named by TZ.
void BM_LocalTimeNowZoneFromTz(benchmark::State& state) {
    readLocalTime(state, "Europe/Berlin");
}
BENCHMARK(BM_LocalTimeNowZoneFromTz);

// The same conversion without looking up the zone: what the reading cost before.
void BM_LocalFieldsAtWithoutLookUp(benchmark::State& state) {
    const ZoneSetting setting(nullptr);
    const std::int64_t now = std::time(nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kolvo::localFieldsAt(now));
    }
}
BENCHMARK(BM_LocalFieldsAtWithoutLookUp);

}  // namespace
