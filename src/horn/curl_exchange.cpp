#include "horn/curl_exchange.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/quote.hpp"
#include "horn/curl_transport_platform.hpp"

namespace kolvo::curl_exchange {

namespace {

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

bool append(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next)
        return false;
    list.release();
    list.reset(next);
    return true;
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

// What kind of failure curl's result stands for, before any answer head came.
FailureKind failureKind(CURLcode code, const RunEnd& end, std::string_view text) {
    if (end.connectStatus >= 300)
        return FailureKind::kProxyTunnelRefused;
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return platform::isConnectionRefused(end.osError) ? FailureKind::kRefused
                                                              : FailureKind::kUnreachable;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return FailureKind::kUnresolved;
        case CURLE_OPERATION_TIMEDOUT:
            // curl's own bound on connecting, behind ours (see configure).
            return FailureKind::kConnectTimeout;
        case CURLE_PEER_FAILED_VERIFICATION:
            return platform::certificateForAnotherName(end.verifyResult, text)
                       ? FailureKind::kCertificateName
                       : FailureKind::kUntrustedCertificate;
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
            return FailureKind::kUntrustedCertificate;
        case CURLE_SSL_CONNECT_ERROR:
            return FailureKind::kTlsFailed;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return FailureKind::kClosedWithoutAnswer;
        default:
            return FailureKind::kOther;
    }
}

// Why no answer head came.
RequestFailure withoutAnswer(const Transfer& transfer, const RunEnd& end) {
    if (transfer.ex.resendRefused)
        return {"connection closed without an answer", FailureKind::kClosedWithoutAnswer};
    if (!end.outcome)
        return end.stopped;
    std::string text = failureText(*end.outcome, transfer.errorBuffer, end.osError);
    const FailureKind kind = failureKind(*end.outcome, end, text);
    return {std::move(text), kind};
}

}  // namespace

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

bool letOut(Exchange& ex) {
    if (ex.sentAt) {
        ex.resendRefused = true;
        return false;
    }
    ex.sentAt = Clock::now();
    return true;
}

curl_socket_t onOpenSocket(void* user, curlsocktype /*purpose*/, curl_sockaddr* address) {
    auto& ex = *static_cast<Exchange*>(user);
    // A connection opened after the request went out would carry it again.
    if (ex.sentAt) {
        ex.resendRefused = true;
        return CURL_SOCKET_BAD;
    }
    return platform::openSocket(address->family, address->socktype, address->protocol);
}

int onPrerequest(void* user, char* /*primaryIp*/, char* /*localIp*/, int /*primaryPort*/,
                 int /*localPort*/) {
    // curl sends a request again on a new connection when a reused one closes
    // before any answer; the device may have acted on it all the same.
    return letOut(*static_cast<Exchange*>(user)) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

bool closedWithoutAnswer(const Transfer& transfer, const RunEnd& end) {
    if (transfer.ex.head.complete())
        return false;
    if (transfer.ex.resendRefused)
        return true;
    return end.outcome && failureKind(*end.outcome, end, {}) == FailureKind::kClosedWithoutAnswer;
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

// Why a request cannot go on the wire, if it cannot.
std::optional<RequestFailure> checkRequest(const HttpRequest& request) {
    const Url& url = request.url;
    // The client refuses these before any hop too; the transport is also
    // used directly, so it does not rely on that.
    if (url.scheme != "http" && url.scheme != "https")
        return RequestFailure{"unsupported protocol scheme " + quoted(url.scheme)};
    if (url.host.empty())
        return RequestFailure{"no host in request URL"};
    if (!validFieldText(url.host) || !validFieldText(url.requestTarget()))
        return RequestFailure{"invalid characters in request URL"};
    for (const auto& [name, value] : request.headers) {
        if (!validFieldName(name))
            return RequestFailure{"invalid header field name " + quoted(name)};
        if (!validFieldText(value))
            return RequestFailure{"invalid header field value for " + quoted(name)};
    }
    if (request.deadline && request.deadline->passed())
        return RequestFailure{request.deadline->expiredText(), FailureKind::kDeadline};
    return std::nullopt;
}

// The answer once the transfer has ended: once the final head is in, its
// status decides, whatever happened to the body.
Exchanged makeAnswer(Transfer& transfer, const RunEnd& end) {
    Exchange& ex = transfer.ex;
    if (ex.head.fault())
        return RequestFailure{*ex.head.fault()};
    const bool clean = end.outcome == CURLE_OK;
    if (!ex.head.complete() && !clean) {
        // curl's bound on one header line: an answer came, too large to read.
        if (end.outcome == CURLE_OUT_OF_MEMORY)
            return RequestFailure{answerHeadTooLargeText()};
        RequestFailure failure = withoutAnswer(transfer, end);
        if (ex.sentAt)
            failure.text += kMayHaveSounded;
        return failure;
    }
    HttpResponse response;
    response.statusCode = ex.head.statusCode();
    response.statusText = ex.head.statusText();
    response.headers = ex.head.takeFields();
    response.body = std::move(ex.body);
    response.bodyTruncated = ex.bodyTruncated || !clean;
    return response;
}

}  // namespace kolvo::curl_exchange
