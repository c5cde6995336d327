// Guessing which name a mistyped one means: letter case, blanks, small typing
// errors. Only a clear guess counts; a tie gives none.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kolvo {

// Lower case by Unicode's rules (MONTAG -> montag, ПЯТНИЦА -> пятница); text
// that is not valid UTF-8 is lowered in its ASCII letters only.
std::string unicodeLower(std::string_view text);

// Edits (a byte inserted, removed, replaced, or two neighbours swapped) that
// turn one text into the other.
std::size_t editDistance(std::string_view a, std::string_view b);

// The one name among `names` that `written` most likely means: equal in lower
// case, else the only one within a small number of edits (one for names of up
// to four letters, two for longer ones), compared in lower case. Nothing when
// none is close or two are equally close.
std::optional<std::string_view> closestName(std::string_view written,
                                            std::span<const std::string_view> names);

}  // namespace kolvo
