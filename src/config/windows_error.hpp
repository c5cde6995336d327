// The Windows system's own text for an error code, as file errors show it.
#pragma once

#include <string>

namespace kolvo {

// The system's message for `code`, asked in US English first and then in the
// default language, trailing line breaks removed; "winapi error #<code>" when
// the system has no message for it. Windows builds only.
std::string windowsErrorText(unsigned long code);

}  // namespace kolvo
