// Which proxy a request takes: the proxy variables of the environment, the
// NO_PROXY list and the rule that loopback never goes through a proxy.
#pragma once

#include <string>

#include "horn/url.hpp"

namespace kolvo {

// The proxy variables, read once.
struct ProxySettings {
    std::string httpProxy;   // HTTP_PROXY, else http_proxy
    std::string httpsProxy;  // HTTPS_PROXY, else https_proxy
    std::string noProxy;     // NO_PROXY, else no_proxy

    // The process's environment now.
    static ProxySettings fromProcess();
};

// The proxy URL a request to `url` goes through, empty for a direct
// connection. "localhost" and loopback addresses, in every numeric form the
// resolver takes, always go direct. NO_PROXY entries, separated by commas:
// "*"; a host name, matching itself and its subdomains (".name" and "*.name"
// only the subdomains); an IP address; an address with "/bits"; any of the
// names or addresses with ":port" (IPv6 in brackets).
std::string proxyFor(const Url& url, const ProxySettings& settings);

}  // namespace kolvo
