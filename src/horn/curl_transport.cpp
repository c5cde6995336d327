#include "horn/curl_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/quote.hpp"
#include "horn/answer_head.hpp"
#include "horn/curl_transport_platform.hpp"

namespace kolvo {

namespace {

using Clock = std::chrono::steady_clock;

// Idle connections kept in all, and the TCP keep-alive period.
constexpr long kMaxIdleConnections = 100;
constexpr long kKeepAliveSeconds = 30;

// What one exchange learns from curl's callbacks.
struct Exchange {
    std::size_t bodyLimit = 0;
    AnswerHead head;
    Clock::time_point headDoneAt{};
    std::string body;
    bool bodyTruncated = false;
    std::vector<curl_socket_t> sockets;      // opened for this exchange
    std::optional<Clock::time_point> tcpUp;  // a socket was first seen connected
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    const bool wasComplete = ex.head.complete();
    ex.head.take(std::string_view(data, length));
    if (ex.head.fault())
        return 0;  // stops the transfer; the fault is the failure
    if (!wasComplete && ex.head.complete())
        ex.headDoneAt = Clock::now();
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
    if (purpose == CURLSOCKTYPE_IPCXN)
        static_cast<Exchange*>(user)->sockets.push_back(socket);
    return CURL_SOCKOPT_OK;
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

// The header block in our order: curl puts its own fields before custom
// ones, so every field is ours and curl's Accept is switched off.
std::optional<Slist> fieldList(const HttpRequest& request) {
    std::vector<HeaderField> own = request.headers;
    std::stable_sort(own.begin(), own.end(),
                     [](const HeaderField& a, const HeaderField& b) { return a.first < b.first; });
    Slist fields;
    bool built = append(fields, "Host: " + request.url.host) &&
                 append(fields, "User-Agent: " + std::string(kUserAgent));
    for (const auto& [name, value] : own) {
        // "Name;" is curl's spelling of a field with an empty value.
        built = built && append(fields, value.empty() ? name + ";" : name + ": " + value);
    }
    built = built && append(fields, "Accept:") && append(fields, "Proxy-Connection:") &&
            append(fields, "Accept-Encoding: gzip");
    if (!built)
        return std::nullopt;
    return fields;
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

// curl's text for a failure, with a refused connection said in plain words.
std::string failureText(CURLcode code, const char* errorBuffer, long osError) {
    std::string text = errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(code);
    if (code == CURLE_COULDNT_CONNECT && platform::isConnectionRefused(osError)) {
        constexpr std::string_view generic = "Couldn't connect to server";
        if (text.ends_with(generic)) {
            text.replace(text.size() - generic.size(), generic.size(), "connection refused");
        } else {
            text += ": connection refused";
        }
    }
    return text;
}

// The end of the phase an exchange is in, and what is said when it passes.
struct Bound {
    Clock::time_point at;
    std::string text;
};

// One exchange in flight: what curl's callbacks fill and what must outlive
// the options that point at it.
struct Transfer {
    Exchange ex;
    Slist fields;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// How a transfer ended: curl's result, or our own bound's text.
struct RunEnd {
    std::optional<CURLcode> outcome;
    std::string stopText;
    long osError = 0;
    curl_socket_t keptSocket = CURL_SOCKET_BAD;  // the connection kept for reuse
};

}  // namespace

TransportEnvironment TransportEnvironment::fromProcess() {
    TransportEnvironment env;
    static_cast<ProxySettings&>(env) = ProxySettings::fromProcess();
    platform::readTrustEnvironment(env.caFile, env.caDirectory);
    return env;
}

struct CurlTransport::State {
    std::mutex mutex;  // one exchange at a time; guards everything below
    std::optional<TransportEnvironment> environment;
    TransportLimits limits;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;

    // Connections kept for reuse, by socket, with the end of their last use.
    std::map<curl_socket_t, Clock::time_point> idleSince;
    std::condition_variable idleChanged;
    std::thread idleWatch;  // started with the first kept connection
    bool stopping = false;

    ~State();

    Result<HttpResponse> exchange(const HttpRequest& request, std::size_t bodyLimit);

    std::optional<Error> setUp();
    void configure(const HttpRequest& request, Transfer& transfer);
    RunEnd runUntilDone(const HttpRequest& request, Transfer& transfer);
    Bound phaseBound(Exchange& ex, Clock::time_point start, Clock::time_point now);
    void keep(const RunEnd& end, const Exchange& ex);

    void watchIdle();
    void closeAllConnections();
};

namespace {

// Why a request cannot go on the wire, if it cannot.
std::optional<Error> checkRequest(const HttpRequest& request) {
    const Url& url = request.url;
    // The client refuses these before any hop too; the transport is also
    // used directly, so it does not rely on that.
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
    if (request.deadline && request.deadline->passed())
        return Error{request.deadline->expiredText()};
    return std::nullopt;
}

// The answer once the transfer has ended: once the final head is in, its
// status decides, whatever happened to the body.
Result<HttpResponse> makeAnswer(Transfer& transfer, const RunEnd& end) {
    Exchange& ex = transfer.ex;
    if (ex.head.fault())
        return Error{*ex.head.fault()};
    const bool clean = end.outcome == CURLE_OK;
    if (!ex.head.complete() && !clean) {
        if (!end.outcome)
            return Error{end.stopText};
        // curl's bound on one header line.
        if (*end.outcome == CURLE_OUT_OF_MEMORY)
            return Error{answerHeadTooLargeText()};
        return Error{failureText(*end.outcome, transfer.errorBuffer, end.osError)};
    }
    HttpResponse response;
    response.statusCode = ex.head.statusCode();
    response.statusText = ex.head.statusText();
    response.headers = ex.head.takeFields();
    response.body = std::move(ex.body);
    response.bodyTruncated = ex.bodyTruncated || !clean;
    return response;
}

}  // namespace

CurlTransport::State::~State() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    idleChanged.notify_all();
    if (idleWatch.joinable())
        idleWatch.join();
    closeAllConnections();
}

void CurlTransport::State::closeAllConnections() {
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    easy = nullptr;
    multi = nullptr;
    idleSince.clear();
}

void CurlTransport::State::watchIdle() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (idleSince.empty()) {
            idleChanged.wait(lock);
            continue;
        }
        Clock::time_point oldest = Clock::time_point::max();
        for (const auto& [socket, since] : idleSince)
            oldest = std::min(oldest, since);
        const Clock::time_point expiry = oldest + limits.idleConnection;
        if (Clock::now() < expiry) {
            idleChanged.wait_until(lock, expiry);
            continue;
        }
        // curl offers no way to close one pooled connection: all go, the
        // younger ones a little early, and the next request connects afresh.
        closeAllConnections();
    }
}

std::optional<Error> CurlTransport::State::setUp() {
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
    return std::nullopt;
}

void CurlTransport::State::configure(const HttpRequest& request, Transfer& transfer) {
    const Url& url = request.url;
    const bool https = url.scheme == "https";
    const std::string proxy = proxyFor(url, *environment);
    const std::string origin = url.scheme + "://" + url.host;

    // The URL curl connects to carries no user information (curl would turn
    // it into Basic credentials); the exact target goes on the request line.
    // Through a proxy, plain http asks in absolute form. curl copies the texts.
    const std::string connectUrl = origin + "/";
    const std::string target =
        (!proxy.empty() && !https) ? origin + url.requestTarget() : url.requestTarget();
    curl_easy_setopt(easy, CURLOPT_URL, connectUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NONE);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" && !request.method.empty()) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.fields.get());
    // Decoding of gzip answers needs the option set; our own field replaces
    // the one it would add.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     https ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);

    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // curl's connect phase includes the TLS handshake; each has its own
    // bound in runUntilDone, this one only backs them up.
    const auto connectPhase = limits.connect + limits.tlsHandshake + std::chrono::seconds(1);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectPhase.count()));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);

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
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, onSocket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &transfer.ex);
}

Bound CurlTransport::State::phaseBound(Exchange& ex, Clock::time_point start,
                                       Clock::time_point now) {
    if (ex.head.complete()) {
        return {ex.headDoneAt + limits.answerBody,
                "timeout reading the answer body (" + durationText(limits.answerBody) + ")"};
    }
    const curl_off_t ready = timeInfo(easy, CURLINFO_PRETRANSFER_TIME_T);
    if (ready > 0) {
        return {start + std::chrono::microseconds(ready) + limits.answerHead,
                "timeout awaiting the answer's head (" + durationText(limits.answerHead) + ")"};
    }
    // curl reports the connection only once TLS (and a proxy's tunnel) is
    // done as well, so the end of connecting is seen on the sockets themselves.
    if (!ex.tcpUp) {
        for (curl_socket_t s : ex.sockets) {
            if (platform::socketConnected(s)) {
                ex.tcpUp = now;
                break;
            }
        }
    }
    if (ex.tcpUp)
        return {*ex.tcpUp + limits.tlsHandshake, "TLS handshake timeout"};
    return {start + limits.connect,
            "timeout connecting to the horn (" + durationText(limits.connect) + ")"};
}

RunEnd CurlTransport::State::runUntilDone(const HttpRequest& request, Transfer& transfer) {
    Exchange& ex = transfer.ex;
    RunEnd end;
    const Clock::time_point start = Clock::now();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        end.stopText = "cannot start the request";
        return end;
    }
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            end.stopText = curl_multi_strerror(mc);
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                end.outcome = message->data.result;
        }
        if (end.outcome)
            break;

        // Our own bounds: the phase's, and the whole request's when sooner.
        const Clock::time_point now = Clock::now();
        Bound bound = phaseBound(ex, start, now);
        if (request.deadline && request.deadline->at < bound.at)
            bound = {request.deadline->at, request.deadline->expiredText()};
        if (now >= bound.at) {
            end.stopText = bound.text;
            break;
        }
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(bound.at - now);
        wait = std::clamp(wait, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
        mc = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        if (mc != CURLM_OK) {
            end.stopText = curl_multi_strerror(mc);
            break;
        }
    }
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &end.osError);
    if (end.outcome == CURLE_OK)
        curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &end.keptSocket);
    // Taking the handle out in mid-transfer closes its connection.
    curl_multi_remove_handle(multi, easy);
    return end;
}

void CurlTransport::State::keep(const RunEnd& end, const Exchange& ex) {
    // A socket number opened anew belonged to a connection that is gone.
    for (curl_socket_t s : ex.sockets)
        idleSince.erase(s);
    if (end.keptSocket == CURL_SOCKET_BAD)
        return;
    idleSince[end.keptSocket] = Clock::now();
    if (!idleWatch.joinable())
        idleWatch = std::thread([this] { watchIdle(); });
    idleChanged.notify_all();
}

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
    if (auto refused = checkRequest(request))
        return *refused;
    if (auto failed = setUp())
        return *failed;
    Transfer transfer;
    std::optional<Slist> fields = fieldList(request);
    if (!fields)
        return Error{"out of memory"};
    transfer.fields = std::move(*fields);
    transfer.ex.bodyLimit = std::min(bodyLimit, limits.answerBodyBytes);
    configure(request, transfer);
    const RunEnd end = runUntilDone(request, transfer);
    keep(end, transfer.ex);
    return makeAnswer(transfer, end);
}

Transport& processTransport() {
    static CurlTransport transport;
    return transport;
}

}  // namespace kolvo
