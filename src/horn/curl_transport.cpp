#include "horn/curl_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "common/quote.hpp"
#include "horn/curl_transport_platform.hpp"
#include "horn/status_text.hpp"

namespace kolvo {

namespace {

using Clock = std::chrono::steady_clock;

// Pool limits: idle connections kept in all, and how long one may stay idle.
constexpr long kMaxIdleConnections = 100;
constexpr long kIdleSeconds = 90;
constexpr long kKeepAliveSeconds = 30;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string firstEnv(const char* upper, const char* lowerName) {
    const char* value = std::getenv(upper);
    if (value && *value)
        return value;
    value = std::getenv(lowerName);
    return value ? value : "";
}

// ---- IP addresses, for the loopback rule and NO_PROXY ----

struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
    bool v4 = false;
};

std::optional<std::array<std::uint8_t, 4>> parseIpv4(std::string_view text) {
    std::array<std::uint8_t, 4> out{};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != '.')
                return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned value = 0;
        while (digits < text.size() && digits < 4 &&
               std::isdigit(static_cast<unsigned char>(text[digits]))) {
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        text.remove_prefix(digits);
    }
    if (!text.empty())
        return std::nullopt;
    return out;
}

std::optional<IpAddress> parseIp(std::string_view text) {
    IpAddress ip;
    if (auto v4 = parseIpv4(text)) {
        ip.v4 = true;
        ip.bytes[10] = ip.bytes[11] = 0xff;
        std::copy(v4->begin(), v4->end(), ip.bytes.begin() + 12);
        return ip;
    }
    if (auto zone = text.find('%'); zone != std::string_view::npos)
        text = text.substr(0, zone);
    if (text.find(':') == std::string_view::npos)
        return std::nullopt;
    std::vector<std::uint16_t> head, tail;
    bool compressed = false;
    std::optional<std::array<std::uint8_t, 4>> embedded;
    if (text.substr(0, 2) == "::") {
        compressed = true;
        text.remove_prefix(2);
    } else if (!text.empty() && text.front() == ':') {
        return std::nullopt;
    }
    while (!text.empty()) {
        std::size_t end = text.find(':');
        std::string_view group = text.substr(0, end);
        if (group.find('.') != std::string_view::npos) {
            if (end != std::string_view::npos)
                return std::nullopt;
            embedded = parseIpv4(group);
            if (!embedded)
                return std::nullopt;
            break;
        }
        if (group.empty() || group.size() > 4)
            return std::nullopt;
        unsigned value = 0;
        for (char c : group) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                           ? c - '0'
                                                           : std::tolower(c) - 'a' + 10);
        }
        (compressed ? tail : head).push_back(static_cast<std::uint16_t>(value));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
        if (!text.empty() && text.front() == ':') {
            if (compressed)
                return std::nullopt;
            compressed = true;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return std::nullopt;
        }
    }
    std::size_t groups = head.size() + tail.size() + (embedded ? 2 : 0);
    if (groups > 8 || (!compressed && groups != 8) || (compressed && groups == 8))
        return std::nullopt;
    std::size_t at = 0;
    auto put = [&](std::uint16_t g) {
        ip.bytes[at++] = static_cast<std::uint8_t>(g >> 8);
        ip.bytes[at++] = static_cast<std::uint8_t>(g & 0xff);
    };
    for (auto g : head)
        put(g);
    at = 16 - 2 * tail.size() - (embedded ? 4 : 0);
    for (auto g : tail)
        put(g);
    if (embedded)
        std::copy(embedded->begin(), embedded->end(), ip.bytes.begin() + 12);
    return ip;
}

bool isMappedV4(const IpAddress& ip) {
    for (std::size_t i = 0; i < 10; ++i)
        if (ip.bytes[i] != 0)
            return false;
    return ip.bytes[10] == 0xff && ip.bytes[11] == 0xff;
}

bool isLoopback(const IpAddress& ip) {
    if (isMappedV4(ip))
        return ip.bytes[12] == 127;
    for (std::size_t i = 0; i < 15; ++i)
        if (ip.bytes[i] != 0)
            return false;
    return ip.bytes[15] == 1;
}

bool inPrefix(const IpAddress& ip, const IpAddress& network, int prefixBits) {
    for (int bit = 0; bit < prefixBits; ++bit) {
        auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
        std::size_t i = static_cast<std::size_t>(bit / 8);
        if ((ip.bytes[i] & mask) != (network.bytes[i] & mask))
            return false;
    }
    return true;
}

// One NO_PROXY entry against a host (lower case, no brackets) and port.
bool noProxyEntryMatches(std::string_view entry, const std::string& host, const std::string& port,
                         const std::optional<IpAddress>& hostIp) {
    if (entry == "*")
        return true;
    if (auto slash = entry.find('/'); slash != std::string_view::npos) {
        auto network = parseIp(entry.substr(0, slash));
        std::string_view bitsText = entry.substr(slash + 1);
        if (!network || !hostIp || bitsText.empty() || bitsText.size() > 3)
            return false;
        int bits = 0;
        for (char c : bitsText) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
            bits = bits * 10 + (c - '0');
        }
        if (network->v4)
            bits += 96;
        if (bits > 128)
            return false;
        return inPrefix(*hostIp, *network, bits);
    }
    std::string_view name = entry;
    std::string_view entryPort;
    if (!parseIp(entry)) {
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
    if (auto entryIp = parseIp(name))
        return hostIp && hostIp->bytes == entryIp->bytes;
    if (hostIp)
        return false;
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

// ---- One exchange ----

struct Exchange {
    std::size_t bodyLimit = 0;
    bool headComplete = false;
    bool http2 = false;
    int statusCode = 0;
    std::string statusLine;
    std::vector<HeaderField> headers;
    std::string body;
    bool bodyTruncated = false;
    Clock::time_point headDoneAt{};
    std::vector<curl_socket_t> sockets;  // opened for this exchange
    std::optional<Clock::time_point> handshakeStart;
};

int parseStatusCode(std::string_view line) {
    // "HTTP/1.1 200 OK": the code stands after the version and its blanks.
    std::size_t at = line.find(' ');
    if (at == std::string_view::npos)
        return 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    int code = 0;
    for (int i = 0; i < 3; ++i, ++at) {
        if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at])))
            return 0;
        code = code * 10 + (line[at] - '0');
    }
    return code;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    std::size_t length = size * count;
    if (ex.headComplete)
        return length;  // trailers
    std::string_view line(data, length);
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // A new head (after an interim 1xx answer, the final one).
        ex.statusLine = std::string(line);
        ex.statusCode = parseStatusCode(line);
        ex.http2 = line.substr(0, 6) == "HTTP/2" || line.substr(0, 6) == "HTTP/3";
        ex.headers.clear();
        return length;
    }
    if (line.empty()) {
        if (ex.statusCode >= 200 || ex.statusCode == 101 || ex.statusCode == 0) {
            ex.headComplete = true;
            ex.headDoneAt = Clock::now();
        }
        return length;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !ex.headers.empty()) {
        // An obsolete folded line continues the previous field.
        auto& value = ex.headers.back().second;
        value += ' ';
        value += trimBlanks(line);
        return length;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return length;
    ex.headers.emplace_back(std::string(line.substr(0, colon)),
                            std::string(trimBlanks(line.substr(colon + 1))));
    return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    std::size_t length = size * count;
    std::size_t room = ex.bodyLimit - std::min(ex.bodyLimit, ex.body.size());
    if (length <= room) {
        ex.body.append(data, length);
        return length;
    }
    // Enough read: stop the transfer; the connection is closed.
    ex.body.append(data, room);
    ex.bodyTruncated = true;
    return room;
}

int onSocket(void* user, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<Exchange*>(user)->sockets.push_back(socket);
    return CURL_SOCKOPT_OK;
}

std::string statusTextOf(const Exchange& ex) {
    if (ex.http2)
        return statusTextFromCode(ex.statusCode);
    // The status line without the version and the blanks after it.
    std::string_view line = ex.statusLine;
    std::size_t at = line.find(' ');
    if (at == std::string_view::npos)
        return {};
    while (at < line.size() && line[at] == ' ')
        ++at;
    return std::string(line.substr(at));
}

bool validFieldText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool validFieldName(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || c == ':')
            return false;
    }
    return true;
}

std::string msText(std::chrono::milliseconds d) {
    if (d.count() % 1000 == 0)
        return std::to_string(d.count() / 1000) + " s";
    return std::to_string(d.count()) + " ms";
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool append(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next)
        return false;
    list.release();
    list.reset(next);
    return true;
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

curl_off_t timeInfo(CURL* easy, CURLINFO info) {
    curl_off_t value = 0;
    if (curl_easy_getinfo(easy, info, &value) != CURLE_OK)
        return 0;
    return value;
}

}  // namespace

TransportEnvironment TransportEnvironment::fromProcess() {
    TransportEnvironment env;
    env.httpProxy = firstEnv("HTTP_PROXY", "http_proxy");
    env.httpsProxy = firstEnv("HTTPS_PROXY", "https_proxy");
    env.noProxy = firstEnv("NO_PROXY", "no_proxy");
    platform::readTrustEnvironment(env.caFile, env.caDirectory);
    return env;
}

std::string proxyFor(const Url& url, const TransportEnvironment& environment) {
    std::string host = lower(url.hostname());
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (host == "localhost")
        return {};
    std::optional<IpAddress> hostIp = parseIp(host);
    if (hostIp && isLoopback(*hostIp))
        return {};
    const std::string& proxy =
        url.scheme == "https" ? environment.httpsProxy : environment.httpProxy;
    if (proxy.empty())
        return {};
    std::string port = url.port();
    if (port.empty())
        port = url.scheme == "https" ? "443" : "80";
    std::string_view list = environment.noProxy;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string entry = lower(trimBlanks(list.substr(0, comma)));
        if (!entry.empty() && noProxyEntryMatches(entry, host, port, hostIp))
            return {};
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return proxy;
}

struct CurlTransport::State {
    std::mutex mutex;
    std::optional<TransportEnvironment> environment;
    TransportLimits limits;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;

    ~State() {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }

    Result<HttpResponse> exchange(const HttpRequest& request, std::size_t bodyLimit);
};

CurlTransport::CurlTransport(TransportLimits limits) : state_(std::make_unique<State>()) {
    state_->limits = limits;
}

CurlTransport::CurlTransport(TransportEnvironment environment, TransportLimits limits)
    : CurlTransport(limits) {
    state_->environment = std::move(environment);
}

CurlTransport::~CurlTransport() = default;

Result<HttpResponse> CurlTransport::roundTrip(const HttpRequest& request, std::size_t bodyLimit) {
    std::lock_guard lock(state_->mutex);
    return state_->exchange(request, bodyLimit);
}

Result<HttpResponse> CurlTransport::State::exchange(const HttpRequest& request,
                                                    std::size_t bodyLimit) {
    const Url& url = request.url;
    if (url.scheme != "http" && url.scheme != "https")
        return Error{"unsupported protocol scheme " + quoted(url.scheme)};
    if (url.host.empty())
        return Error{"no host in request URL"};
    if (!validFieldText(url.host) || !validFieldText(url.requestTarget()))
        return Error{"invalid characters in request URL"};
    for (const auto& [name, value] : request.headers) {
        if (!validFieldName(name))
            return Error{"invalid header field name " + quoted(name)};
        if (!validFieldText(value))
            return Error{"invalid header field value for " + quoted(name)};
    }

    if (!environment)
        environment = TransportEnvironment::fromProcess();
    if (!multi) {
        globalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (!multi || !easy)
            return Error{"cannot set up the HTTP client"};
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
    }
    curl_easy_reset(easy);

    const bool https = url.scheme == "https";
    const std::string proxy = proxyFor(url, *environment);
    const std::string target = url.requestTarget();
    const std::string origin = url.scheme + "://" + url.host;

    // The header block in our order: curl puts its own fields before custom
    // ones, so every field is ours and curl's Accept is switched off.
    std::vector<HeaderField> own = request.headers;
    std::stable_sort(own.begin(), own.end(),
                     [](const HeaderField& a, const HeaderField& b) { return a.first < b.first; });
    Slist fields;
    bool built = append(fields, "Host: " + url.host) &&
                 append(fields, "User-Agent: " + std::string(kUserAgent));
    for (const auto& [name, value] : own) {
        // "Name;" is curl's spelling of a field with an empty value.
        built = built && append(fields, value.empty() ? name + ";" : name + ": " + value);
    }
    built = built && append(fields, "Accept:") && append(fields, "Proxy-Connection:") &&
            append(fields, "Accept-Encoding: gzip");
    if (!built)
        return Error{"out of memory"};

    Exchange ex;
    ex.bodyLimit = bodyLimit;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The URL curl connects to carries no user information (curl would turn
    // it into Basic credentials); the exact target goes on the request line.
    // Through a proxy, plain http asks in absolute form.
    std::string connectUrl = origin + "/";
    std::string requestTarget = (!proxy.empty() && !https) ? origin + target : target;

    curl_easy_setopt(easy, CURLOPT_URL, connectUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, requestTarget.c_str());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NONE);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" && !request.method.empty()) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, fields.get());
    // Decoding of gzip answers needs the option set; our own field above
    // replaces the one it would add.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     https ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);

    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, kIdleSeconds);

    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Schannel fails on certificates without a reachable revocation list
    // (usual for a device's own authority); a revoked certificate still fails.
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    if (!environment->caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, environment->caFile.c_str());
    if (!environment->caDirectory.empty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, environment->caDirectory.c_str());

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, onSocket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &ex);

    const Clock::time_point start = Clock::now();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return Error{"cannot start the request"};

    std::optional<CURLcode> outcome;
    std::string timeoutText;
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            timeoutText = curl_multi_strerror(mc);
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                outcome = message->data.result;
        }
        if (outcome)
            break;

        // Our own limits on the phases curl leaves unbounded.
        const Clock::time_point now = Clock::now();
        auto since = [&](curl_off_t micros) { return start + std::chrono::microseconds(micros); };
        const curl_off_t ready = timeInfo(easy, CURLINFO_PRETRANSFER_TIME_T);
        // curl reports the TCP connection only once TLS is done as well, so
        // the handshake's start is seen on the sockets themselves.
        if (https && ready == 0 && !ex.handshakeStart) {
            for (curl_socket_t s : ex.sockets) {
                if (platform::socketConnected(s)) {
                    ex.handshakeStart = now;
                    break;
                }
            }
        }
        std::optional<Clock::time_point> deadline;
        if (ex.headComplete) {
            deadline = ex.headDoneAt + limits.answerBody;
            if (now >= *deadline)
                timeoutText = "timeout reading the answer body (" + msText(limits.answerBody) + ")";
        } else if (ready > 0) {
            deadline = since(ready) + limits.answerHead;
            if (now >= *deadline)
                timeoutText =
                    "timeout awaiting the answer's head (" + msText(limits.answerHead) + ")";
        } else if (ex.handshakeStart) {
            deadline = *ex.handshakeStart + limits.tlsHandshake;
            if (now >= *deadline)
                timeoutText = "TLS handshake timeout";
        }
        if (!timeoutText.empty())
            break;

        auto wait = std::chrono::milliseconds(1000);
        if (deadline) {
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
            wait = std::max(wait, std::chrono::milliseconds(1));
        }
        mc = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        if (mc != CURLM_OK) {
            timeoutText = curl_multi_strerror(mc);
            break;
        }
    }
    long osError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    // Taking the handle out in mid-transfer closes its connection.
    curl_multi_remove_handle(multi, easy);

    if (!outcome)
        return Error{timeoutText};
    if (*outcome != CURLE_OK && !(*outcome == CURLE_WRITE_ERROR && ex.bodyTruncated)) {
        std::string text = errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(*outcome);
        if (*outcome == CURLE_COULDNT_CONNECT && platform::isConnectionRefused(osError)) {
            constexpr std::string_view generic = "Couldn't connect to server";
            if (text.size() >= generic.size() &&
                text.compare(text.size() - generic.size(), generic.size(), generic) == 0) {
                text.replace(text.size() - generic.size(), generic.size(), "connection refused");
            } else {
                text += ": connection refused";
            }
        }
        return Error{text};
    }

    HttpResponse response;
    response.statusCode = ex.statusCode;
    response.statusText = statusTextOf(ex);
    response.headers = std::move(ex.headers);
    response.body = std::move(ex.body);
    response.bodyTruncated = ex.bodyTruncated;
    return response;
}

Transport& processTransport() {
    static CurlTransport transport;
    return transport;
}

}  // namespace kolvo
