// Text between double quotes with escapes, as error texts and Digest fields write it,
// and the same escapes for control characters in text shown on the console.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// The %q rule: backslash before '"' and '\', \a \b \t \n \v \f \r, \xNN for other
// control bytes, 0x7F and invalid UTF-8, \uNNNN / \UNNNNNNNN for other unprintable
// characters; printable characters, non-ASCII ones included, unchanged.
std::string quoted(std::string_view text);

// Text from the network made safe for the console: every C0 control character,
// DEL and every C1 control character (U+0080 to U+009F) written in the escape
// form of the %q rule ("\x1b", "\a", "\u0085"), and so are bytes that are not
// valid UTF-8 ("\xff"), since a stray 0x9B is a control sequence introducer
// to some terminals. Everything else, quotes and backslashes included, is
// left as it is: "418 I'm a teapot" stays byte for byte what it was.
std::string visibleControls(std::string_view text);

}  // namespace kolvo
