// Keeps a file's passwords out of the lines that show its other values: a
// value that is a configured password, written again or as an alias of it
// (`times: [*p]`), shows as "***" wherever a line would show it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "console/log_argument.hpp"

namespace kolvo {

class PasswordMask {
  public:
    // The passwords of every horn `conf` writes; an empty one masks nothing.
    explicit PasswordMask(const config& conf);

    // "***" for a value that is a password, else the value.
    std::string value(const std::string& text) const;
    // A text that may quote values: every password in double quotes as the
    // %q rule writes it ("\"Hunter2\"") becomes "\"***\"", and a text that is
    // a password becomes "***".
    std::string text(const std::string& text) const;
    // An argument with its text, each entry of its list, or its error masked.
    LogArgument argument(LogArgument argument) const;

  private:
    std::vector<std::string> passwords_;
};

}  // namespace kolvo
