// How a fuzz target reports a property that does not hold: a line on standard
// error, then abort, which libFuzzer and the seed replay both take as a failure.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kolvo::fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property failed: %s: [%s]\n", what, detail.c_str());
    std::abort();
}

}  // namespace kolvo::fuzz
