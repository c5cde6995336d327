// The horns' addresses and credentials, and the list of horns itself: what
// makes every horn request fail before the horn has a say.
#include <map>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "common/redact.hpp"
#include "findings/findings.hpp"
#include "findings/name_match.hpp"
#include "horn/http_client.hpp"
#include "schedule/horn_list.hpp"

namespace kolvo {
namespace {

// An address to write in place of the configured one: a password in it is
// never quoted back, and the advice says what goes in its place.
std::string advice(std::string_view address) {
    const std::string shown = visibleControls(addressWithoutPassword(address));
    return addressWithoutPassword(address) == address
               ? shown
               : shown + " with the whole password in place of ***";
}

bool isWebScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// "horn.local:8080/api/horn": the host was taken for the scheme and the port
// for the rest.
bool hostTakenForScheme(const Url& url) {
    return !url.opaque.empty() && isAsciiDigit(url.opaque.front());
}

// "http://admin:1234/5678@10.0.0.5/horn": a password holding "/", "?" or "#"
// ends the address's user information there, so "admin" is the host and
// "1234" the port; an "@" after it followed by what reads as a host of its
// own (a dotted name or address, or one with a port) tells.
bool passwordCutShort(const Url& url) {
    if (url.hasUserInfo || url.port().empty()) {
        return false;
    }
    const std::string rest = url.path + "?" + url.rawQuery + "#" + url.fragment;
    for (std::size_t at = rest.find('@'); at != std::string::npos; at = rest.find('@', at + 1)) {
        const std::string_view after = std::string_view(rest).substr(at + 1);
        if (after.substr(0, after.find_first_of("/?#@")).find_first_of(".:[") !=
            std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// `where` says where the horn's keys are written: "under horn", or "in its
// entry of horns".
void findWrittenAddressProblems(const std::string& address, const std::string& where,
                                std::vector<Finding>& out) {
    const std::string shown = visibleControls(addressWithoutPassword(address));
    if (address.empty()) {
        out.push_back({Severity::kError,
                       "Horn address is empty",
                       {{"Why", "url is missing " + where + ": nothing is sent"}}});
        return;
    }
    Result<HttpRequest, UrlFault> request = newRequest(address);
    if (!request) {
        // The very text the horn request logs.
        const std::string& text = request.error().text;
        Finding finding{Severity::kError, "Horn address does not parse", {{"Error", text}}};
        const std::string_view trimmed = trimBlanks(address);
        if (trimmed.size() != address.size() && newRequest(trimmed)) {
            finding.arguments.push_back({"Write", advice(trimmed)});
        } else if (request.error().kind == UrlFaultKind::kColonInFirstSegment &&
                   address.find("://") == std::string::npos) {
            finding.arguments.push_back({"Write", advice("http://" + address)});
        }
        out.push_back(std::move(finding));
        return;
    }
    const Url& url = request.value().url;
    if (!isWebScheme(url.scheme)) {
        Finding finding{Severity::kError,
                        "Horn address is not http or https",
                        {{"Address", shown}, {"Scheme", quoted(url.scheme)}}};
        if (hostTakenForScheme(url)) {
            finding.arguments.push_back({"Write", advice("http://" + address)});
        }
        out.push_back(std::move(finding));
        return;
    }
    if (url.hostname().empty()) {
        out.push_back({Severity::kError, "Horn address names no host", {{"Address", shown}}});
        return;
    }
    if (passwordCutShort(url)) {
        out.push_back({Severity::kError,
                       "Horn address goes to host " + quoted(url.hostname()),
                       {{"Address", shown},
                        {"Why", std::string("the user information ends at the first /, ? or #: in "
                                            "a password write them %2F, %3F and %23")}}});
    }
    if (url.hasPassword) {
        out.push_back({Severity::kNotice,
                       "Horn address holds a password",
                       {{"Address", shown},
                        {"Why", std::string("not used: the horn is answered with username and "
                                            "password")}}});
    }
}

// The findings about the address of `horn`; for one cut at a comment where
// a password may have stood, nothing of it after its "//" in any of them.
void findAddressProblems(const HornTarget& horn, const std::string& where,
                         std::vector<Finding>& out) {
    const std::size_t from = out.size();
    findWrittenAddressProblems(horn.setting(kHornUrl), where, out);
    for (std::size_t i = from; i < out.size(); ++i) {
        out[i].message = horn.masked(out[i].message);
        for (LogArgument& argument : out[i].arguments) {
            if (const auto* text = std::get_if<std::string>(&argument.value)) {
                argument.value = horn.masked(*text);
            } else if (const auto* error = std::get_if<Error>(&argument.value)) {
                argument.value = Error{horn.masked(error->text)};
            }
        }
    }
}

std::string whereWritten(const HornTarget& horn) {
    return horn.position == 0 ? "under horn" : "in its entry of horns";
}

// The address and credentials of one horn.
void findTargetProblems(const HornTarget& horn, std::vector<Finding>& out) {
    const std::string address = horn.setting(kHornUrl);
    const std::string where = whereWritten(horn);
    findAddressProblems(horn, where, out);
    if (address.empty()) {
        return;
    }
    if (horn.setting(kHornUsername).empty()) {
        out.push_back(
            {Severity::kError,
             "Horn user name is empty",
             {{"Why", "username is missing " + where + ": the horn refuses the request"}}});
    }
    if (horn.setting(kHornPassword).empty()) {
        out.push_back({Severity::kNotice,
                       "Horn password is empty",
                       {{"Why", std::string("right only for a horn account without a password")}}});
    }
}

// What keeps the whole list from being taken.
void findListProblems(const config& conf, std::vector<Finding>& out) {
    switch (hornListFault(conf)) {
        case HornListFault::kNone:
            return;
        case HornListFault::kBothKeys:
            out.push_back(
                {Severity::kError,
                 kBothHornKeys,
                 {{"Why", std::string("kolvo takes the one horn under horn or the list "
                                      "under horns, never both: no horn sounds")},
                  {"Write", conf.Horn.empty() ? std::string("horns alone: remove the empty horn")
                                              : std::string("the horn under horn as one more entry "
                                                            "of horns, and remove horn")}}});
            return;
        case HornListFault::kEmptyList:
            out.push_back({Severity::kError,
                           kEmptyHornList,
                           {{"Why", std::string("horns has no entry: no horn sounds")},
                            {"Write", std::string("an entry under horns for each horn, with url, "
                                                  "username and password")}}});
            return;
        case HornListFault::kTooMany:
            out.push_back(
                {Severity::kError,
                 kLongHornList,
                 {{"Horns", std::to_string(conf.Horns->size())},
                  {"Why", "kolvo sounds at most " + std::to_string(kMaxHorns) +
                              " horns from one file, and none of a longer list"},
                  {"Write", "at most " + std::to_string(kMaxHorns) +
                                " entries; horns beyond them in a second folder, run as a kolvo "
                                "instance of its own (docs/running.md)"}}});
            return;
    }
}

// Names written more than once, each once, in file order.
void findRepeatedNames(const std::vector<HornTarget>& horns, std::vector<Finding>& out) {
    std::map<std::string, std::size_t> counts;
    for (const HornTarget& horn : horns) {
        if (!horn.name.empty()) {
            ++counts[horn.name];
        }
    }
    for (const HornTarget& horn : horns) {
        const auto found = counts.find(horn.name);
        if (found == counts.end() || found->second < 2) {
            continue;
        }
        out.push_back(
            {Severity::kNotice,
             "Horn name listed " + std::to_string(found->second) + " times: " + quoted(horn.name),
             {{"Why", std::string("the lines cannot tell these horns apart, and "
                                  "kolvo-check --try NAME tries them all")},
              {"Write", std::string("a name of its own for each horn")}}});
        counts.erase(found);
    }
}

}  // namespace

void nameHorn(const HornTarget& horn, std::vector<Finding>& out, std::size_t from) {
    const std::string label = horn.label();
    if (label.empty()) {
        return;
    }
    for (std::size_t i = from; i < out.size(); ++i) {
        out[i].arguments.push_back({"Horn", visibleControls(label)});
    }
}

std::string addressFault(const HornTarget& horn) {
    std::vector<Finding> found;
    findAddressProblems(horn, "under horn", found);
    for (const Finding& finding : found) {
        if (finding.severity == Severity::kError) {
            // "Horn address is empty" -> "the horn address is empty"
            return "the h" + finding.message.substr(1);
        }
    }
    return {};
}

void findHornProblems(const CheckContext& context, std::vector<Finding>& out) {
    findListProblems(context.conf, out);
    const std::vector<HornTarget> horns = writtenHorns(context.conf);
    for (const HornTarget& horn : horns) {
        const std::size_t from = out.size();
        findTargetProblems(horn, out);
        nameHorn(horn, out, from);
    }
    findRepeatedNames(horns, out);
}

}  // namespace kolvo
