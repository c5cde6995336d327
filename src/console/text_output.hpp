// Where console text goes: standard output (standard_output.hpp), or a
// capture in tests.
#pragma once

#include <string_view>

namespace kolvo {

class TextOutput {
  public:
    virtual ~TextOutput() = default;
    // One write of the whole text. Failures are swallowed: the text is lost.
    virtual void write(std::string_view text) = 0;
};

}  // namespace kolvo
