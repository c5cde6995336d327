#include "common/redact.hpp"

namespace kolvo {

std::string withoutPassword(std::string_view address) {
    std::string text(address);
    // The user information sits in the authority: after "//" (or the
    // start), before the first "/", "?" or "#", up to its last "@".
    const std::size_t slashes = text.find("//");
    const std::size_t authority = slashes == std::string::npos ? 0 : slashes + 2;
    std::size_t authorityEnd = text.find_first_of("/?#", authority);
    if (authorityEnd == std::string::npos)
        authorityEnd = text.size();
    const std::string_view authorityText =
        std::string_view(text).substr(authority, authorityEnd - authority);
    const std::size_t at = authorityText.rfind('@');
    if (at == std::string_view::npos)
        return text;
    const std::size_t colon = authorityText.substr(0, at).find(':');
    if (colon == std::string_view::npos)
        return text;
    text.replace(authority + colon + 1, at - colon - 1, "***");
    return text;
}

}  // namespace kolvo
