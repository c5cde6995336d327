// One exchange as curl carries it out: what its callbacks collect, the
// header block it sends, and the answer or failure made of it at the end.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/version.hpp"
#include "horn/answer_head.hpp"
#include "horn/http_message.hpp"
#include "horn/transport.hpp"

namespace kolvo::curl_exchange {

using Clock = std::chrono::steady_clock;

// The "User-Agent" product text.
inline constexpr std::string_view kUserAgent = kProductToken;

// What one exchange learns from curl's callbacks.
struct Exchange {
    std::size_t bodyLimit = 0;
    AnswerHead head;
    Clock::time_point headDoneAt{};
    std::string body;
    bool bodyTruncated = false;
    std::vector<curl_socket_t> sockets;      // opened for this exchange
    std::optional<Clock::time_point> tcpUp;  // a socket was first seen connected
    // When the request went out (curl's pre-request callback let it go); the
    // answer's head is awaited from then on.
    std::optional<Clock::time_point> sentAt;
    // curl would have sent the request a second time, on a new connection,
    // after the one it went out on closed without an answer: refused, as the
    // device may have acted on the first.
    bool resendRefused = false;
};

// curl's callbacks; `user` is the Exchange.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user);
int onSocket(void* user, curl_socket_t socket, curlsocktype purpose);
// curl's socket opener: no new connection once the request went out.
curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address);
// curl's pre-request callback: lets the request out once, never again.
int onPrerequest(void* user, char* primaryIp, char* localIp, int primaryPort, int localPort);

// Marks the request of `ex` as going out now; false (and resendRefused) when
// it already went out once.
bool letOut(Exchange& ex);

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// The request's header block in our order; none when out of memory.
std::optional<Slist> fieldList(const HttpRequest& request);

// One exchange in flight: what curl's callbacks fill and what must outlive
// the options that point at it.
struct Transfer {
    Exchange ex;
    Slist fields;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// How a transfer ended: curl's result, or our own bound's failure.
struct RunEnd {
    std::optional<CURLcode> outcome;
    RequestFailure stopped;
    long osError = 0;
    long verifyResult = 0;                       // the TLS library's certificate verdict
    long connectStatus = 0;                      // the proxy's answer to CONNECT, 0 when none came
    curl_socket_t keptSocket = CURL_SOCKET_BAD;  // the connection kept for reuse
};

// Why a request cannot go on the wire, if it cannot.
std::optional<RequestFailure> checkRequest(const HttpRequest& request);

// Whether the connection closed, or was reset, before any answer head came.
bool closedWithoutAnswer(const Transfer& transfer, const RunEnd& end);

// The text a failure ends with once the request went out and no answer came:
// the device may have acted on it, and it is not sent again.
inline constexpr std::string_view kMayHaveSounded = "; the horn may have sounded";

// The answer once the transfer has ended: once the final head is in, its
// status decides, whatever happened to the body. A failure without an answer
// once the request went out ends with kMayHaveSounded.
Exchanged makeAnswer(Transfer& transfer, const RunEnd& end);

}  // namespace kolvo::curl_exchange
