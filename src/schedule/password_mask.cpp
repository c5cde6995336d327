/*
 * Gathers the distinct passwords of a configuration once, then replaces them in texts on request.
 * argument chooses by the type held: text and errors go through text, list entries through value.
 */
#include "schedule/password_mask.hpp"

#include <algorithm>

#include "common/quote.hpp"
#include "config/horn_keys.hpp"
#include "schedule/horn_list.hpp"

namespace kolvo {

PasswordMask::PasswordMask(const config& conf) {
    // Reads writtenHorns, not hornsOf, which is empty when the list has a fault.
    for (const HornTarget& horn : writtenHorns(conf)) {
        std::string password = horn.setting(kHornPassword);
        // An empty password kept here would turn every empty value into "***".
        if (!password.empty() &&
            std::find(passwords_.begin(), passwords_.end(), password) == passwords_.end()) {
            passwords_.push_back(std::move(password));
        }
    }
}

std::string PasswordMask::value(const std::string& text) const {
    return std::find(passwords_.begin(), passwords_.end(), text) == passwords_.end() ? text : "***";
}

std::string PasswordMask::text(const std::string& text) const {
    std::string out = value(text);
    for (const std::string& password : passwords_) {
        const std::string shown = quoted(password);
        // Resumes behind the five characters just written: a mask put at 6 continues from 11.
        // Otherwise a password of three asterisks would be found again endlessly.
        for (std::size_t at = out.find(shown); at != std::string::npos;
             at = out.find(shown, at + 5)) {
            out.replace(at, shown.size(), "\"***\"");
        }
    }
    return out;
}

LogArgument PasswordMask::argument(LogArgument argument) const {
    // The pointer hides the method of the same name in the later branches too, hence this->text.
    if (auto* text = std::get_if<std::string>(&argument.value)) {
        *text = this->text(*text);
    } else if (auto* list = std::get_if<std::vector<std::string>>(&argument.value)) {
        for (std::string& entry : *list) {
            entry = value(entry);
        }
    } else if (auto* error = std::get_if<Error>(&argument.value)) {
        error->text = this->text(error->text);
    }
    return argument;
}

}  // namespace kolvo
