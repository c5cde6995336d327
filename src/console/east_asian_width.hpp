// Column widths of single characters.
#pragma once

namespace kolvo {

// Whether a character is of the ambiguous class (A) of East Asian Width.
bool isEastAsianAmbiguous(char32_t codePoint);

// Columns one character takes: 0 for control characters, the soft hyphen and
// combining or other zero-width characters; 2 for wide and fullwidth ones; 2
// for ambiguous ones in East Asian mode; 1 otherwise.
int codePointWidth(char32_t codePoint, bool eastAsian);

}  // namespace kolvo
