// Files that kolvo's start-up check and kolvo-check must judge alike: each
// program's tests run every row through its own path to the one verdict.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_zone.hpp"

namespace kolvo::test {

struct VerdictFile {
    const char* name;
    std::string yaml;
    std::string why;  // the Why of "No horn can sound"; empty: a horn can sound
};

// Thursday 2026-12-17 17:19:00 UTC, read in a FakeZone at UTC.
inline std::int64_t verdictNow() {
    return utcSeconds(2026, 12, 17, 17, 19);
}

// `horns` with one entry more than a file may hold.
inline std::string tooManyHorns() {
    std::string yaml = "horns:\n";
    for (int i = 0; i < 65; ++i) {
        yaml += "  - {url: http://192.168.1.50/api/horn, username: admin, password: secret}\n";
    }
    return yaml;
}

inline std::vector<VerdictFile> verdictFiles() {
    const std::string horn =
        "horn:\n  url: http://192.168.1.50/api/horn\n  username: admin\n  password: secret\n";
    return {
        {"clean file", horn + "times: ['08:00:00']\ndays: [Monday, Thursday]\n", ""},
        {"special days only",
         horn + "times: []\ndays: []\nspecial:\n"
                "  - {dates: [2027-03-01], times: ['08:00:00']}\n",
         ""},
        // Today's 08:00:00 has passed; the next Thursday that sounds is 384 days away.
        {"today's time past, then a year of holidays",
         horn + "times: ['08:00:00']\ndays: [Thursday]\nholidays: ['2026-12-18..2027-12-31']\n",
         "every horn day of the coming year is a holiday"},
        {"a silent special range over the year",
         horn + "times: ['08:00:00']\ndays: [Monday]\nspecial:\n"
                "  - {dates: ['2026-12-01..2027-12-31'], times: []}\n",
         "every horn day of the coming year is a holiday or a silent special day"},
        {"a silent special range of three weeks",
         horn + "times: ['08:00:00']\ndays: [Monday]\nspecial:\n"
                "  - {dates: ['2026-12-01..2027-01-08'], times: []}\n",
         ""},
        {"horn with horns",
         horn + "horns:\n  - {url: http://192.168.1.51/api/horn, username: a, password: b}\n" +
             "times: ['08:00:00']\ndays: [Monday]\n",
         "horn and horns are both in the file"},
        {"an empty list of horns", "horns: []\ntimes: ['08:00:00']\ndays: [Monday]\n",
         "horns is empty"},
        {"one horn past the bound", tooManyHorns() + "times: ['08:00:00']\ndays: [Monday]\n",
         "horns has 65 entries, more than the 64 kolvo sounds"},
        {"two horns, neither address usable",
         "horns:\n  - {name: hall, url: 'ftp://h/x', username: a}\n  - {name: yard}\n"
         "times: ['08:00:00']\ndays: [Monday]\n",
         "no horn address under horns can be sent to"},
        {"special days only, all past",
         horn + "times: []\ndays: []\nspecial:\n"
                "  - {dates: [2026-03-01], times: ['08:00:00']}\n",
         "the special days listed are all past"},
        {"special days only, more than a year ahead",
         horn + "times: []\ndays: []\nspecial:\n"
                "  - {dates: [2028-03-01], times: ['08:00:00']}\n",
         "the special days listed are more than a year ahead"},
        {"special days only, the only time 8:00",
         horn + "special:\n  - {dates: [2027-03-01], times: ['8:00']}\n",
         "no entry under special can be used (the Special day ignored lines above say why)"},
    };
}

}  // namespace kolvo::test
