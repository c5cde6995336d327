#include "console/big_font.hpp"

namespace kolvo {
namespace {

// Drawn with U+2588 FULL BLOCK, a few signs also with the half blocks U+2584 and
// U+2580. Letters and digits are five lines high; Q, the dollar sign and the
// hyphen six; the blank is one line of four blanks. Rendering fills every line
// out to the glyph's width, so a shorter last line is fine.

constexpr std::string_view kK =
    "██   ██ \n"
    "██  ██  \n"
    "█████   \n"
    "██  ██  \n"
    "██   ██";

constexpr std::string_view kO =
    " ██████  \n"
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    " ██████  ";

constexpr std::string_view kL =
    "██      \n"
    "██      \n"
    "██      \n"
    "██      \n"
    "███████ ";

constexpr std::string_view kV =
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    " ██  ██  \n"
    "  ████   ";

constexpr std::string_view kS =
    "███████ \n"
    "██      \n"
    "███████ \n"
    "     ██ \n"
    "███████";

constexpr std::string_view kY =
    "██    ██ \n"
    " ██  ██  \n"
    "  ████   \n"
    "   ██    \n"
    "   ██   ";

constexpr std::string_view kT =
    "████████ \n"
    "   ██    \n"
    "   ██    \n"
    "   ██    \n"
    "   ██    ";

constexpr std::string_view kE =
    "███████ \n"
    "██      \n"
    "█████   \n"
    "██      \n"
    "███████";

constexpr std::string_view kM =
    "███    ███ \n"
    "████  ████ \n"
    "██ ████ ██ \n"
    "██  ██  ██ \n"
    "██      ██";

constexpr std::string_view kA =
    "  ████   \n"
    " ██  ██  \n"
    "██    ██ \n"
    "████████ \n"
    "██    ██ ";

constexpr std::string_view kB =
    "███████  \n"
    "██    ██ \n"
    "███████  \n"
    "██    ██ \n"
    "███████  ";

constexpr std::string_view kC =
    " ██████  \n"
    "██    ██ \n"
    "██       \n"
    "██    ██ \n"
    " ██████  ";

constexpr std::string_view kD =
    "███████  \n"
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    "███████  ";

constexpr std::string_view kF =
    "███████ \n"
    "██      \n"
    "█████   \n"
    "██      \n"
    "██      ";

constexpr std::string_view kG =
    " ██████  \n"
    "██       \n"
    "██  ████ \n"
    "██    ██ \n"
    " ██████  ";

constexpr std::string_view kH =
    "██    ██ \n"
    "██    ██ \n"
    "████████ \n"
    "██    ██ \n"
    "██    ██ ";

constexpr std::string_view kI =
    "██ \n"
    "██ \n"
    "██ \n"
    "██ \n"
    "██ ";

constexpr std::string_view kJ =
    "      ██ \n"
    "      ██ \n"
    "      ██ \n"
    "██    ██ \n"
    " ██████  ";

constexpr std::string_view kN =
    "███    ██ \n"
    "████   ██ \n"
    "██ ██  ██ \n"
    "██  ██ ██ \n"
    "██   ████ ";

constexpr std::string_view kP =
    "███████  \n"
    "██    ██ \n"
    "███████  \n"
    "██       \n"
    "██       ";

constexpr std::string_view kQ =
    " ██████  \n"
    "██    ██ \n"
    "██    ██ \n"
    "██ ██ ██ \n"
    " ██████  \n"
    "     ███ ";

constexpr std::string_view kR =
    "███████  \n"
    "██    ██ \n"
    "███████  \n"
    "██   ██  \n"
    "██    ██ ";

constexpr std::string_view kU =
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    " ██████  ";

constexpr std::string_view kW =
    "██     ██ \n"
    "██     ██ \n"
    "██  █  ██ \n"
    "██ ███ ██ \n"
    " ██   ██  ";

constexpr std::string_view kX =
    "██    ██ \n"
    " ██  ██  \n"
    "  ████   \n"
    " ██  ██  \n"
    "██    ██ ";

constexpr std::string_view kZ =
    "████████ \n"
    "     ██  \n"
    "   ██    \n"
    " ██      \n"
    "████████ ";

constexpr std::string_view k0 =
    " ██████  \n"
    "██   ███ \n"
    "██ ██ ██ \n"
    "███   ██ \n"
    " ██████  ";

constexpr std::string_view k1 =
    "  ██   \n"
    " ███   \n"
    "  ██   \n"
    "  ██   \n"
    "██████ ";

constexpr std::string_view k2 =
    " ██████  \n"
    "██    ██ \n"
    "    ███  \n"
    " ███     \n"
    "████████ ";

constexpr std::string_view k3 =
    " ██████  \n"
    "      ██ \n"
    "   ████  \n"
    "      ██ \n"
    " ██████  ";

constexpr std::string_view k4 =
    "██    ██ \n"
    "██    ██ \n"
    "████████ \n"
    "      ██ \n"
    "      ██ ";

constexpr std::string_view k5 =
    "████████ \n"
    "██       \n"
    "███████  \n"
    "      ██ \n"
    "███████  ";

constexpr std::string_view k6 =
    " ██████  \n"
    "██       \n"
    "███████  \n"
    "██    ██ \n"
    " ██████  ";

constexpr std::string_view k7 =
    "████████ \n"
    "     ██  \n"
    "    ██   \n"
    "   ██    \n"
    "   ██    ";

constexpr std::string_view k8 =
    " ██████  \n"
    "██    ██ \n"
    " ██████  \n"
    "██    ██ \n"
    " ██████  ";

constexpr std::string_view k9 =
    " ██████  \n"
    "██    ██ \n"
    " ███████ \n"
    "      ██ \n"
    " ██████  ";

constexpr std::string_view kBlank = "    ";

constexpr std::string_view kExclamation =
    "██ \n"
    "██ \n"
    "██ \n"
    "   \n"
    "██ ";

constexpr std::string_view kDollar =
    "   ██    \n"
    " ███████ \n"
    "██ ██    \n"
    " ██████  \n"
    "▄▄▄██▄██ \n"
    "   ██    ";

constexpr std::string_view kPercent =
    "██    ██ \n"
    "     ██  \n"
    "   ██    \n"
    " ██      \n"
    "██    ██ ";

constexpr std::string_view kSlash =
    "      ██ \n"
    "     ██  \n"
    "   ██    \n"
    " ██      \n"
    "██       ";

constexpr std::string_view kOpenParen =
    "  ██ \n"
    " ██  \n"
    " ██  \n"
    " ██  \n"
    "  ██ ";

constexpr std::string_view kCloseParen =
    " ██  \n"
    "  ██ \n"
    "  ██ \n"
    "  ██ \n"
    " ██  ";

constexpr std::string_view kQuestion =
    " ██████  \n"
    "██    ██ \n"
    "    ███  \n"
    "         \n"
    "   ██    ";

constexpr std::string_view kOpenBracket =
    "████ \n"
    "██   \n"
    "██   \n"
    "██   \n"
    "████ ";

constexpr std::string_view kCloseBracket =
    "████ \n"
    "  ██ \n"
    "  ██ \n"
    "  ██ \n"
    "████ ";

constexpr std::string_view kFullStop =
    "   \n"
    "   \n"
    "   \n"
    "   \n"
    "██ ";

constexpr std::string_view kComma =
    "   \n"
    "   \n"
    "   \n"
    "██ \n"
    "▄▀ ";

constexpr std::string_view kHyphen =
    "       \n"
    "       \n"
    "██████ \n"
    "       \n"
    "       \n"
    "       ";

constexpr std::string_view kLess =
    "    ██ \n"
    "  ██   \n"
    "██     \n"
    "  ██   \n"
    "    ██ ";

constexpr std::string_view kGreater =
    "██     \n"
    "  ██   \n"
    "    ██ \n"
    "  ██   \n"
    "██     ";

constexpr std::string_view kAsterisk =
    "         \n"
    " ██ █ ██ \n"
    "  █████  \n"
    " ██ █ ██ \n"
    "         ";

constexpr std::string_view kHash =
    " ██  ██  \n"
    "████████ \n"
    " ██  ██  \n"
    "████████ \n"
    " ██  ██  ";

constexpr std::string_view kUnderscore =
    "         \n"
    "         \n"
    "         \n"
    "         \n"
    "████████ ";

constexpr std::string_view kColon =
    "   \n"
    "██ \n"
    "   \n"
    "██ \n"
    "   ";

constexpr std::string_view kDegree =
    "▄██▄ \n"
    "█  █ \n"
    "▀██▀ \n"
    "     \n"
    "     ";

}  // namespace

const std::array<BigGlyph, kBigFontSize> BigFont = {{
    {"A", kA},          {"B", kB},           {"C", kC},           {"D", kD},
    {"E", kE},          {"F", kF},           {"G", kG},           {"H", kH},
    {"I", kI},          {"J", kJ},           {"K", kK},           {"L", kL},
    {"M", kM},          {"N", kN},           {"O", kO},           {"P", kP},
    {"Q", kQ},          {"R", kR},           {"S", kS},           {"T", kT},
    {"U", kU},          {"V", kV},           {"W", kW},           {"X", kX},
    {"Y", kY},          {"Z", kZ},           {"a", kA},           {"b", kB},
    {"c", kC},          {"d", kD},           {"e", kE},           {"f", kF},
    {"g", kG},          {"h", kH},           {"i", kI},           {"j", kJ},
    {"k", kK},          {"l", kL},           {"m", kM},           {"n", kN},
    {"o", kO},          {"p", kP},           {"q", kQ},           {"r", kR},
    {"s", kS},          {"t", kT},           {"u", kU},           {"v", kV},
    {"w", kW},          {"x", kX},           {"y", kY},           {"z", kZ},
    {"0", k0},          {"1", k1},           {"2", k2},           {"3", k3},
    {"4", k4},          {"5", k5},           {"6", k6},           {"7", k7},
    {"8", k8},          {"9", k9},           {" ", kBlank},       {"!", kExclamation},
    {"$", kDollar},     {"%", kPercent},     {"/", kSlash},       {"(", kOpenParen},
    {")", kCloseParen}, {"?", kQuestion},    {"[", kOpenBracket}, {"]", kCloseBracket},
    {".", kFullStop},   {",", kComma},       {"-", kHyphen},      {"<", kLess},
    {">", kGreater},    {"*", kAsterisk},    {"#", kHash},        {"_", kUnderscore},
    {":", kColon},      {"\u00B0", kDegree},
}};

std::optional<std::string_view> findBigGlyph(std::string_view character) {
    for (const BigGlyph& entry : BigFont) {
        if (entry.character == character) {
            return entry.glyph;
        }
    }
    return std::nullopt;
}

}  // namespace kolvo
