/*
 * Turns the configuration into a list of HornTarget records and builds the texts that lines show
 * for them. writtenHorns does the collecting and sets the two marks, addressCut and
 * nameIsPassword, that label, shownAddress and masked later rely on. hornsOf passes that list on
 * only when hornListFault finds nothing, while hornsNamed picks from a list already built.
 */
#include "schedule/horn_list.hpp"

#include <set>
#include <utility>

#include "common/quote.hpp"
#include "common/redact.hpp"
#include "config/horn_keys.hpp"

namespace kolvo {

// Uses find, so an absent key and one written empty give the same text.
std::string HornTarget::setting(std::string_view key) const {
    auto found = settings.find(std::string(key));
    return found == settings.end() ? std::string() : found->second;
}

std::string HornTarget::label() const {
    if (!name.empty()) {
        return nameIsPassword ? "***" : name;
    }
    if (position == 0 || listSize < 2) {
        return {};
    }
    return "horn " + std::to_string(position);
}

std::string HornTarget::title() const {
    std::string shown = label();
    return shown.empty() ? "the horn" : shown;
}

std::string HornTarget::shownAddress() const {
    const std::string address = setting(kHornUrl);
    return visibleControls(addressCut ? withoutCutAddress(address, address)
                                      : addressWithoutPassword(address));
}

std::string HornTarget::masked(std::string_view text) const {
    return addressCut ? withoutCutAddress(text, setting(kHornUrl)) : std::string(text);
}

HornListFault hornListFault(const config& conf) {
    if (!conf.Horns) {
        return HornListFault::kNone;
    }
    // An empty Horn map alone cannot show that the key was written, hence the extra flag. This
    // test comes first, so `horn` beside an empty `horns` gives kBothKeys.
    if (conf.HornWritten || !conf.Horn.empty()) {
        return HornListFault::kBothKeys;
    }
    if (conf.Horns->empty()) {
        return HornListFault::kEmptyList;
    }
    // 64 entries pass, 65 do not.
    if (conf.Horns->size() > kMaxHorns) {
        return HornListFault::kTooMany;
    }
    return HornListFault::kNone;
}

std::vector<HornTarget> hornsOf(const config& conf) {
    if (hornListFault(conf) != HornListFault::kNone) {
        return {};
    }
    return writtenHorns(conf);
}

std::vector<HornTarget> writtenHorns(const config& conf) {
    std::vector<HornTarget> horns;
    if (!conf.Horns || !conf.Horn.empty()) {
        horns.push_back(HornTarget{{}, 0, conf.Horn});
        horns.back().addressCut = conf.CutAddresses.contains(horns.back().setting(kHornUrl));
    }
    if (!conf.Horns) {
        return horns;
    }
    horns.reserve(horns.size() + conf.Horns->size());
    std::size_t position = 0;
    std::set<std::string> passwords;
    for (const std::map<std::string, std::string>& entry : *conf.Horns) {
        // Filled by field order (name, position, settings, listSize): moving a field of HornTarget
        // changes what lands where. The increment comes first, so the first entry gets 1.
        HornTarget horn{{}, ++position, entry, conf.Horns->size()};
        horn.name = horn.setting(kHornName);
        horn.addressCut = conf.CutAddresses.contains(horn.setting(kHornUrl));
        if (const std::string password = horn.setting(kHornPassword); !password.empty()) {
            passwords.insert(password);
        }
        horns.push_back(std::move(horn));
    }
    if (const std::string password = conf.horn(kHornPassword); !password.empty()) {
        passwords.insert(password);
    }
    // Needs a pass of its own after every password is gathered: the first entry's name may be the
    // third one's password. An unnamed horn stays unmarked, since empty passwords are not
    // inserted.
    for (HornTarget& horn : horns) {
        horn.nameIsPassword = passwords.contains(horn.name);
    }
    return horns;
}

std::vector<HornTarget> hornsNamed(const std::vector<HornTarget>& horns, std::string_view name) {
    std::vector<HornTarget> named;
    for (const HornTarget& horn : horns) {
        // By the name written, or by the label an unnamed entry is shown by
        // ("horn 3"); a name that is a password is found by what was written.
        const std::string_view written = horn.name.empty() ? std::string_view() : horn.name;
        // Without the test for an empty name, asking for "" would match every unnamed entry.
        if (!name.empty() && (written == name || (written.empty() && horn.label() == name))) {
            named.push_back(horn);
        }
    }
    return named;
}

}  // namespace kolvo
