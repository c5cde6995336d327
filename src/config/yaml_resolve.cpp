#include "config/yaml_resolve.hpp"

#include <chrono>

#include "common/ascii.hpp"

namespace kolvo::yaml {
namespace {

bool oneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words) {
        if (text == w) {
            return true;
        }
    }
    return false;
}

// Digits of one base with '_' separators allowed; at least one digit.
template <class IsDigit>
bool digitRun(std::string_view s, IsDigit isDigitOfBase) {
    bool any = false;
    for (char c : s) {
        if (isDigitOfBase(c)) {
            any = true;
        } else if (c != '_') {
            return false;
        }
    }
    return any;
}

std::string_view withoutSign(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        s.remove_prefix(1);
    }
    return s;
}

bool isInt(std::string_view text) {
    std::string_view s = withoutSign(text);
    if (s.empty() || !isAsciiDigit(s[0])) {
        return false;
    }
    if (s.size() > 2 && s[0] == '0') {
        std::string_view rest = s.substr(2);
        switch (s[1]) {
            case 'b':
                return digitRun(rest, [](char c) { return c == '0' || c == '1'; });
            case 'o':
                return digitRun(rest, [](char c) { return c >= '0' && c <= '7'; });
            case 'x':
                return digitRun(rest, [](char c) { return isHexDigit(c); });
            default:
                break;
        }
    }
    if (s[0] == '0') {  // 0 alone, or octal
        return s.size() == 1 ||
               digitRun(s.substr(1), [](char c) { return c >= '0' && c <= '7'; }) ||
               s.find_first_not_of('_', 1) == std::string_view::npos;
    }
    return digitRun(s, isAsciiDigit);
}

// [-+]? ( .digits | digit [digit_]* ( . [digit_]* )? ) ( [eE] [-+]? digits )?
bool isFloat(std::string_view text) {
    std::string_view s = withoutSign(text);
    std::size_t i = 0;
    auto digits = [&](bool underscores) {
        std::size_t start = i;
        while (i < s.size() && (isAsciiDigit(s[i]) || (underscores && s[i] == '_'))) {
            ++i;
        }
        return i - start;
    };
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (i >= s.size() || !isAsciiDigit(s[i])) {
            return false;
        }
        digits(true);
    } else {
        if (i >= s.size() || !isAsciiDigit(s[i])) {
            return false;
        }
        digits(true);
        if (i < s.size() && s[i] == '.') {
            ++i;
            digits(true);
        }
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        if (digits(false) == 0) {
            return false;
        }
    }
    return i == s.size();
}

class Cursor {
  public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool done() const { return i_ == s_.size(); }
    bool take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool takeAny(std::string_view set) {
        if (i_ < s_.size() && set.find(s_[i_]) != std::string_view::npos) {
            ++i_;
            return true;
        }
        return false;
    }
    // Between `min` and `max` digits; their value in `out`.
    bool number(std::size_t min, std::size_t max, int& out) {
        std::size_t start = i_;
        out = 0;
        while (i_ < s_.size() && i_ - start < max && isAsciiDigit(s_[i_])) {
            out = out * 10 + (s_[i_++] - '0');
        }
        return i_ - start >= min;
    }
    void skipBlanks() {
        while (takeAny(" \t")) {
        }
    }

  private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// Whether the fields name a date of the calendar (29 February only in leap years).
bool isCalendarDate(int year, int month, int day) {
    return month >= 1 && day >= 1 &&
           std::chrono::year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}}
               .ok();
}

// YAML 1.1 timestamps: 2001-12-14, or 2001-12-14t21:59:43.10-05:00 and its spaced
// forms; the fields must also make a real date and time.
bool isTimestamp(std::string_view text) {
    Cursor c(text);
    int year = 0, month = 0, day = 0;
    if (!c.number(4, 4, year) || !c.take('-') || !c.number(1, 2, month) || !c.take('-') ||
        !c.number(1, 2, day)) {
        return false;
    }
    if (!isCalendarDate(year, month, day)) {
        return false;
    }
    if (c.done()) {  // the date alone takes two-digit month and day
        return text.size() == 10;
    }
    if (!c.takeAny("Tt")) {
        if (!c.takeAny(" \t")) {
            return false;
        }
        c.skipBlanks();
    }
    int hour = 0, minute = 0, second = 0, ignored = 0;
    if (!c.number(1, 2, hour) || !c.take(':') || !c.number(2, 2, minute) || !c.take(':') ||
        !c.number(2, 2, second) || hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    if (c.take('.')) {
        while (c.number(1, 1, ignored)) {
        }
    }
    c.skipBlanks();
    if (c.take('Z')) {
        return c.done();
    }
    if (c.takeAny("+-")) {
        if (!c.number(1, 2, ignored)) {
            return false;
        }
        if (c.take(':') && !c.number(2, 2, ignored)) {
            return false;
        }
    }
    return c.done();
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string_view inferType(std::string_view text) {
    if (oneOf(text, {"", "~", "null", "Null", "NULL"})) {
        return "null";
    }
    if (oneOf(text,
              {"y",    "Y",    "yes",   "Yes",   "YES",   "n",  "N",  "no", "No",  "NO",  "true",
               "True", "TRUE", "false", "False", "FALSE", "on", "On", "ON", "off", "Off", "OFF"})) {
        return "bool";
    }
    if (oneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF",
                     ".nan", ".NaN", ".NAN"})) {
        return "float";
    }
    if (text == "<<") {
        return "merge";
    }
    if (isTimestamp(text)) {
        return "timestamp";
    }
    if (isInt(text)) {
        return "int";
    }
    if (isFloat(text)) {
        return "float";
    }
    return "str";
}

std::string shortTag(std::string_view tag) {
    if (tag.substr(0, kCoreTagPrefix.size()) == kCoreTagPrefix) {
        return "!!" + std::string(tag.substr(kCoreTagPrefix.size()));
    }
    return std::string(tag);
}

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            clean += c;
        }
    }
    if (clean.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        bool last = i + 4 == clean.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = clean[i + static_cast<std::size_t>(k)];
            if (c == '=' && last && k >= 2) {
                ++pad;
                v[k] = 0;
                continue;
            }
            if (pad > 0 || (v[k] = base64Value(c)) < 0) {
                return std::nullopt;
            }
        }
        unsigned bits = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out += static_cast<char>(bits >> 16 & 0xFF);
        if (pad < 2)
            out += static_cast<char>(bits >> 8 & 0xFF);
        if (pad < 1)
            out += static_cast<char>(bits & 0xFF);
    }
    return out;
}

}  // namespace kolvo::yaml
