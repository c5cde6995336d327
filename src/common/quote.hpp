// Text between double quotes with escapes, as error texts and Digest fields write it,
// and the same escapes for control characters in text shown on the console.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvo {

// The %q rule: backslash before '"' and '\', \a \b \t \n \v \f \r, \xNN for other
// control bytes, 0x7F and invalid UTF-8, \uNNNN / \UNNNNNNNN for other unprintable
// characters; printable characters, non-ASCII ones included, unchanged.
std::string quoted(std::string_view text);

// Text from the network or the file made safe for the console, wherever it is
// shown without quotes: every character that the %q rule escapes is written
// in its escape form ("\x1b", "\a", "\u0085", "\u202e", "\u200b",
// "\ufeff"): control characters, which act on a terminal (a stray 0x9B is a
// control sequence introducer to some), the invisible format characters
// (bidirectional overrides and isolates, zero-width ones), which change how a
// line reads without showing, other spaces than the blank, separators,
// private-use and unassigned characters, and bytes that are not valid UTF-8
// ("\xff"). Everything else, quotes and backslashes included, is left as it
// is: "418 I'm a teapot" stays byte for byte what it was.
std::string visibleControls(std::string_view text);
// The same for each entry of a list shown as "[a b c]".
std::vector<std::string> visibleControls(const std::vector<std::string>& texts);

}  // namespace kolvo
