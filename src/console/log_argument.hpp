// One key/value pair shown with a log line.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "common/error.hpp"

namespace kolvo {

using LogValue = std::variant<std::string, std::vector<std::string>, Error>;

struct LogArgument {
    std::string key;
    LogValue value;
};

// The text a value is shown as: a text unchanged, a list as "[a b c]", an
// error as its message.
std::string valueText(const LogValue& value);

// Pairs up an alternating list (key, value, key, value, ...). An odd last item
// becomes the value of a pair keyed "ERROR: key_without_value".
std::vector<LogArgument> args(const std::vector<LogValue>& items);

}  // namespace kolvo
