#include "horn/proxy_choice.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/ascii.hpp"
#include "horn/ip_address.hpp"

namespace kolvo {

namespace {

std::string firstEnv(const char* upper, const char* lowerName) {
    const char* value = std::getenv(upper);
    if (value && *value)
        return value;
    value = std::getenv(lowerName);
    return value ? value : "";
}

// "10.0.0.0/8" against the host's address.
bool networkEntryMatches(std::string_view entry, std::size_t slash,
                         const std::optional<IpAddress>& hostIp) {
    auto network = parseIpAddress(entry.substr(0, slash));
    std::string_view bitsText = entry.substr(slash + 1);
    if (!network || !hostIp || bitsText.empty() || bitsText.size() > 3)
        return false;
    int bits = 0;
    for (char c : bitsText) {
        if (!isAsciiDigit(c))
            return false;
        bits = bits * 10 + (c - '0');
    }
    if (network->v4)
        bits += 96;
    if (bits > 128)
        return false;
    return inPrefix(*hostIp, *network, bits);
}

// A host name entry (lower case, port taken off) against a host name.
bool nameEntryMatches(std::string_view name, const std::string& host) {
    if (name.substr(0, 2) == "*.")
        name.remove_prefix(1);
    while (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    if (name.empty())
        return false;
    if (name.front() == '.') {
        return host.size() > name.size() &&
               host.compare(host.size() - name.size(), name.size(), name) == 0;
    }
    if (host == name)
        return true;
    return host.size() > name.size() + 1 &&
           host.compare(host.size() - name.size(), name.size(), name) == 0 &&
           host[host.size() - name.size() - 1] == '.';
}

// One NO_PROXY entry against a host (lower case, no brackets) and port.
bool noProxyEntryMatches(std::string_view entry, const std::string& host, const std::string& port,
                         const std::optional<IpAddress>& hostIp) {
    if (entry == "*")
        return true;
    if (auto slash = entry.find('/'); slash != std::string_view::npos)
        return networkEntryMatches(entry, slash, hostIp);
    std::string_view name = entry;
    std::string_view entryPort;
    if (!parseIpAddress(entry)) {
        if (!name.empty() && name.front() == '[') {
            auto close = name.find(']');
            if (close == std::string_view::npos)
                return false;
            if (close + 1 < name.size() && name[close + 1] == ':')
                entryPort = name.substr(close + 2);
            name = name.substr(1, close - 1);
        } else if (auto colon = name.rfind(':'); colon != std::string_view::npos) {
            entryPort = name.substr(colon + 1);
            name = name.substr(0, colon);
        }
    }
    if (!entryPort.empty() && entryPort != port)
        return false;
    if (auto entryIp = parseIpAddress(name))
        return hostIp && hostIp->bytes == entryIp->bytes;
    if (hostIp)
        return false;
    return nameEntryMatches(name, host);
}

}  // namespace

ProxySettings ProxySettings::fromProcess() {
    ProxySettings settings;
    settings.httpProxy = firstEnv("HTTP_PROXY", "http_proxy");
    settings.httpsProxy = firstEnv("HTTPS_PROXY", "https_proxy");
    settings.noProxy = firstEnv("NO_PROXY", "no_proxy");
    return settings;
}

std::string proxyFor(const Url& url, const ProxySettings& settings) {
    std::string host = asciiLowerCase(url.hostname());
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (host == "localhost")
        return {};
    // The address the resolver will connect to, however it is written.
    std::optional<IpAddress> hostIp = parseHostAddress(host);
    if (hostIp && isLoopback(*hostIp))
        return {};
    const std::string& proxy = url.scheme == "https" ? settings.httpsProxy : settings.httpProxy;
    if (proxy.empty())
        return {};
    std::string port = url.port();
    if (port.empty())
        port = url.scheme == "https" ? "443" : "80";
    std::string_view list = settings.noProxy;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string entry = asciiLowerCase(trimBlanks(list.substr(0, comma)));
        if (!entry.empty() && noProxyEntryMatches(entry, host, port, hostIp))
            return {};
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return proxy;
}

}  // namespace kolvo
