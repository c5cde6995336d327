// The inputs a fuzz target starts from, gathered from the tests' own files.
#pragma once

#include <string>
#include <vector>

namespace kolvo::fuzz {

// Expands seed paths into inputs, in a stable order:
// - a directory: every regular file in it (not recursive), each file one input;
// - a C++ source (.cpp, .hpp): every string literal in it, one input each, with
//   adjacent literals joined and escapes decoded as the compiler would;
// - any other file: its bytes, one input.
// A path that cannot be read is a failure: the text says which.
struct SeedInputs {
    std::vector<std::string> inputs;
    std::vector<std::string> names;  // where each input came from, for messages
    std::string failure;             // empty when every path was read
};

SeedInputs readSeedInputs(const std::vector<std::string>& paths);

// The string literals of C++ source text, decoded.
std::vector<std::string> stringLiterals(const std::string& source);

}  // namespace kolvo::fuzz
