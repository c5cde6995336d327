// One key/value pair shown with a log line.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "common/error.hpp"

namespace kolvo {

// A text of the program's own in which colour markup ("<red>x</>") is obeyed.
// Every other text a line shows (its message, its keys, every other value) is
// data: it may hold what a device sent or what the configuration file says, so
// its "<" never opens a tag.
struct Markup {
    std::string text;
};

using LogValue = std::variant<std::string, std::vector<std::string>, Error, Markup>;

struct LogArgument {
    std::string key;
    LogValue value;
};

// The text a value is shown as: a text unchanged, a list as "[a b c]", an
// error as its message, markup as written (tags and all).
std::string valueText(const LogValue& value);

// Pairs up an alternating list (key, value, key, value, ...). An odd last item
// becomes the value of a pair keyed "ERROR: key_without_value".
std::vector<LogArgument> args(const std::vector<LogValue>& items);

}  // namespace kolvo
