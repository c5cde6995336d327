#include "horn/curl_lane.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "horn/curl_transport_platform.hpp"

namespace kolvo::curl_lane {

namespace {

using curl_exchange::Exchange;
using curl_exchange::RunEnd;
using curl_exchange::Transfer;

// Connections a lane keeps once idle: one, so that a lane stands for the
// one connection it keeps. And the TCP keep-alive period.
constexpr long kMaxIdleConnections = 1;
constexpr long kKeepAliveSeconds = 30;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The end of the phase an exchange is in, and the failure when it passes.
struct Bound {
    Clock::time_point at;
    RequestFailure failure;
};

}  // namespace

void Lane::closeConnections() {
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    easy = nullptr;
    multi = nullptr;
    idleSince.clear();
    lastOrigin.clear();
}

std::string connectionKey(const Url& url, const TransportEnvironment& environment) {
    return url.scheme + "://" + url.host + " " + kolvo::proxyFor(url, environment);
}

std::optional<RequestFailure> setUp(Lane& lane) {
    if (!lane.multi) {
        globalInit();
        lane.multi = curl_multi_init();
        lane.easy = curl_easy_init();
        if (!lane.multi || !lane.easy) {
            lane.closeConnections();
            return RequestFailure{"cannot set up the HTTP client"};
        }
        curl_multi_setopt(lane.multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
    }
    curl_easy_reset(lane.easy);
    return std::nullopt;
}

void configure(CURL* easy, const HttpRequest& request, Transfer& transfer,
               const TransportEnvironment& environment, const TransportLimits& limits) {
    const Url& url = request.url;
    const bool https = url.scheme == "https";
    const std::string proxy = kolvo::proxyFor(url, environment);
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
    if (!environment.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, environment.caFile.c_str());
    if (!environment.caDirectory.empty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, environment.caDirectory.c_str());

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, curl_exchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, curl_exchange::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, curl_exchange::onSocket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, curl_exchange::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, curl_exchange::onPrerequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer.ex);
}

namespace {

Bound phaseBound(Exchange& ex, const TransportLimits& limits, Clock::time_point start,
                 Clock::time_point now) {
    if (ex.head.complete()) {
        // The answer is given once its head is in (makeAnswer), so this
        // bound only ends the read of the body: no failure of it is seen.
        return {ex.headDoneAt + limits.answerBody, {}};
    }
    // An early connection's request leaves once it is claimed, long after its start.
    if (ex.sentAt) {
        return {*ex.sentAt + limits.answerHead,
                {"timeout awaiting the answer's head (" + durationText(limits.answerHead) + ")",
                 FailureKind::kAnswerHeadTimeout}};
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
        return {*ex.tcpUp + limits.tlsHandshake,
                {"TLS handshake timeout", FailureKind::kTlsHandshakeTimeout}};
    return {start + limits.connect,
            {"timeout connecting to the horn (" + durationText(limits.connect) + ")",
             FailureKind::kConnectTimeout}};
}

}  // namespace

RunEnd runUntilDone(Lane& lane, const DeadlineOf& deadlineOf, Transfer& transfer,
                    const TransportLimits& limits) {
    CURLM* multi = lane.multi;
    CURL* easy = lane.easy;
    Exchange& ex = transfer.ex;
    RunEnd end;
    const Clock::time_point start = Clock::now();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        end.stopped = {"cannot start the request"};
        return end;
    }
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            end.stopped = {curl_multi_strerror(mc)};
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
        Bound bound = phaseBound(ex, limits, start, now);
        if (const std::optional<RequestDeadline> deadline = deadlineOf();
            deadline && deadline->at < bound.at)
            bound = {deadline->at, {deadline->expiredText(), FailureKind::kDeadline}};
        if (now >= bound.at) {
            end.stopped = std::move(bound.failure);
            break;
        }
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(bound.at - now);
        wait = std::clamp(wait, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
        mc = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        if (mc != CURLM_OK) {
            end.stopped = {curl_multi_strerror(mc)};
            break;
        }
    }
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &end.osError);
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &end.verifyResult);
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &end.connectStatus);
    if (end.outcome == CURLE_OK)
        curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &end.keptSocket);
    // Taking the handle out in mid-transfer closes its connection.
    curl_multi_remove_handle(multi, easy);
    return end;
}

}  // namespace kolvo::curl_lane
