// The demo horn is an independent check of the client: its HTTP reading, its
// letter-case and blank handling and its Digest checking (digest_check.cpp) are
// its own server-side copies on purpose, sharing no code with src/.
#include "connection.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>

#include "server_state.hpp"

namespace hornsim {
namespace {

constexpr std::size_t kMaxHead = 16 * 1024;
constexpr std::size_t kMaxBody = 1024 * 1024;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) {
        ++b;
    }
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) {
        --e;
    }
    return std::string(text.substr(b, e - b));
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
    }
    return "Unknown";
}

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sendResponse(int fd, int status, std::string_view body, const std::string& authenticate,
                  bool close) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    head += "Content-Type: text/plain; charset=utf-8\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!authenticate.empty()) {
        head += "WWW-Authenticate: " + authenticate + "\r\n";
    }
    if (close) {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    return sendAll(fd, head + std::string(body));
}

struct Request {
    std::string method;
    std::string target;
    std::string version;
    std::multimap<std::string, std::string> fields;  // names in lower case
    std::string body;
    std::chrono::system_clock::time_point arrived;
};

enum class ReadOutcome { kRequest, kClosed, kTimedOut, kBad, kTooLarge, kUnsupported };

class Connection {
  public:
    Connection(int fd, const Options& options, DigestChecker& checker, std::string peer)
        : fd_(fd), options_(options), checker_(checker), peer_(std::move(peer)) {}

    void serve() {
        for (;;) {
            Request request;
            const ReadOutcome outcome = read(request);
            if (outcome == ReadOutcome::kClosed) {
                return;
            }
            if (outcome == ReadOutcome::kTimedOut) {
                if (!buffer_.empty()) {
                    printLine(timestamp(std::chrono::system_clock::now()) + "  " + peer_ +
                              ": request incomplete after " +
                              std::to_string(options_.readTimeoutMs) + " ms, connection closed");
                }
                return;
            }
            if (outcome != ReadOutcome::kRequest) {
                const int status = outcome == ReadOutcome::kTooLarge      ? 431
                                   : outcome == ReadOutcome::kUnsupported ? 501
                                                                          : 400;
                printLine(timestamp(std::chrono::system_clock::now()) + "  " + peer_ +
                          ": unreadable request -> " + std::to_string(status) + " " +
                          reasonPhrase(status) + ", connection closed");
                sendResponse(fd_, status, "bad request\n", "", true);
                return;
            }
            if (!answer(request)) {
                return;
            }
        }
    }

  private:
    // Reads one request head and body; keeps what follows for the next one.
    ReadOutcome read(Request& request) {
        std::size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (buffer_.size() > kMaxHead) {
                return ReadOutcome::kTooLarge;
            }
            const ReadOutcome got = receive();
            if (got != ReadOutcome::kRequest) {
                return got;
            }
        }
        request.arrived = std::chrono::system_clock::now();
        if (headEnd > kMaxHead) {
            return ReadOutcome::kTooLarge;
        }
        const std::string head = buffer_.substr(0, headEnd);
        buffer_.erase(0, headEnd + 4);

        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const std::size_t sp1 = requestLine.find(' ');
        const std::size_t sp2 = requestLine.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos || sp1 == 0 || sp2 == sp1 + 1) {
            return ReadOutcome::kBad;
        }
        request.method = requestLine.substr(0, sp1);
        request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        request.version = requestLine.substr(sp2 + 1);
        if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
            return ReadOutcome::kBad;
        }
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(
                start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0) {
                return ReadOutcome::kBad;
            }
            request.fields.emplace(lower(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        if (request.fields.count("transfer-encoding") != 0) {
            return ReadOutcome::kUnsupported;
        }
        std::size_t length = 0;
        const auto cl = request.fields.find("content-length");
        if (cl != request.fields.end()) {
            const std::string& text = cl->second;
            if (text.empty() || text.size() > 9 ||
                !std::all_of(text.begin(), text.end(),
                             [](char c) { return c >= '0' && c <= '9'; })) {
                return ReadOutcome::kBad;
            }
            length = static_cast<std::size_t>(std::stoul(text));
            if (length > kMaxBody) {
                return ReadOutcome::kTooLarge;
            }
        }
        while (buffer_.size() < length) {
            const ReadOutcome got = receive();
            if (got == ReadOutcome::kClosed || got == ReadOutcome::kTimedOut) {
                return ReadOutcome::kBad;
            }
        }
        request.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return ReadOutcome::kRequest;
    }

    ReadOutcome receive() {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(n));
                return ReadOutcome::kRequest;
            }
            if (n == 0 || gStopping) {
                return ReadOutcome::kClosed;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return ReadOutcome::kTimedOut;
            }
            return ReadOutcome::kClosed;
        }
    }

    static std::optional<std::string> field(const Request& request, const std::string& name) {
        const auto it = request.fields.find(name);
        if (it == request.fields.end()) {
            return std::nullopt;
        }
        return it->second;
    }

    // Answers one request; false when the connection is to be closed.
    bool answer(const Request& request) {
        ++gRequests;
        const std::string connection = lower(field(request, "connection").value_or(""));
        const bool close =
            request.version == "HTTP/1.0" ? connection != "keep-alive" : connection == "close";
        const std::string what = timestamp(request.arrived) + "  " + printable(request.method) +
                                 " " + printable(request.target) + "  ";

        int status = 401;
        std::string verdict;
        const auto authorization = field(request, "authorization");
        if (!authorization) {
            verdict = "no credentials";
        } else {
            const Verdict v =
                checker_.check(*authorization, request.method, request.target, request.body);
            if (!v.valid) {
                verdict = "credentials INVALID: " + v.reason;
            } else if (options_.fail == FailMode::kWrongPassword) {
                verdict = "credentials valid, refused (--fail wrong-password)";
            } else if (options_.fail == FailMode::kServerError) {
                verdict = "credentials valid, failing (--fail 500)";
                status = 500;
            } else {
                if (options_.fail == FailMode::kSlow && !pause(options_.slowMs)) {
                    return false;
                }
                verdict = "credentials valid, horn sounded";
                status = 200;
                ++gSounded;
            }
        }
        const std::string authenticate = status == 401 ? checker_.challenge() : "";
        const std::string body = status == 200   ? "horn sounded\n"
                                 : status == 401 ? "unauthorized\n"
                                                 : "horn failure\n";
        printLine(what + verdict + " -> " + std::to_string(status) + " " + reasonPhrase(status));
        return sendResponse(fd_, status, body, authenticate, close) && !close;
    }

    int fd_;
    const Options& options_;
    DigestChecker& checker_;
    std::string peer_;
    std::string buffer_;
};

}  // namespace

void serveConnection(int fd, const Options& options, DigestChecker& checker,
                     const std::string& peer) {
    Connection(fd, options, checker, peer).serve();
}

}  // namespace hornsim
