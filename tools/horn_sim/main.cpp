// kolvo-horn-sim: a Digest-protected networked horn on loopback, for the demo
// and the end-to-end tests. The first line of output is the port it listens on.
#include <arpa/inet.h>
#include <gcrypt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "digest_check.hpp"

namespace hornsim {
namespace {

enum class FailMode { kNone, kWrongPassword, kServerError, kSlow };

struct Options {
    int port = 0;
    DigestSettings digest{"kolvo-horn", "admin", "horn", Algorithm::kMd5, "auth", false};
    FailMode fail = FailMode::kNone;
    int slowMs = 5000;
    int readTimeoutMs = 10000;
};

constexpr std::size_t kMaxHead = 16 * 1024;
constexpr std::size_t kMaxBody = 1024 * 1024;

volatile std::sig_atomic_t gStopSignal = 0;
std::atomic<bool> gStopping{false};
std::mutex gStopMutex;
std::condition_variable gStopCv;
std::mutex gOutputMutex;
std::atomic<unsigned long> gRequests{0};
std::atomic<unsigned long> gSounded{0};

void onSignal(int) {
    gStopSignal = 1;
}

void printLine(const std::string& line) {
    std::lock_guard lock(gOutputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string timestamp(std::chrono::system_clock::time_point when) {
    const auto sinceEpoch = when.time_since_epoch();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char withMs[48];
    std::snprintf(withMs, sizeof withMs, "%.*s.%03d", static_cast<int>(n), text,
                  static_cast<int>(ms));
    return withMs;
}

// What a client sent, made safe to print on a terminal.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", byte);
            out += esc;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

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

// Waits up to `ms` unless the program is stopping; false when it is.
bool pause(int ms) {
    std::unique_lock lock(gStopMutex);
    return !gStopCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return gStopping.load(); });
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

struct Worker {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
};

void usage(std::FILE* to) {
    std::fputs(
        "usage: kolvo-horn-sim [options]\n"
        "A networked horn on 127.0.0.1 that asks for HTTP Digest credentials.\n"
        "The first line printed is the port; then one line per request.\n"
        "  --port N            port to listen on; 0 (default) picks a free one\n"
        "  --realm TEXT        Digest realm (default kolvo-horn)\n"
        "  --user TEXT         user name (default admin)\n"
        "  --password TEXT     password (default horn)\n"
        "  --algorithm NAME    MD5 (default), SHA-256, SHA-512 or SHA-512-256\n"
        "  --qop NAME          auth (default), auth-int or none\n"
        "  --userhash          ask for a hashed user name\n"
        "  --fail MODE         wrong-password (refuse every answer), 500, slow\n"
        "  --slow-ms N         delay of --fail slow (default 5000)\n"
        "  --read-timeout-ms N close a connection silent for this long (default 10000)\n",
        to);
}

std::optional<int> parseNumber(const char* text, int low, int high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kolvo-horn-sim: %s needs a value\n", argv[i]);
                return nullptr;
            }
            return argv[++i];
        };
        const auto number = [&](int low, int high, int& into) {
            const char* text = value();
            if (text == nullptr) {
                return false;
            }
            const auto parsed = parseNumber(text, low, high);
            if (!parsed) {
                std::fprintf(stderr, "kolvo-horn-sim: bad number %s\n", text);
                return false;
            }
            into = *parsed;
            return true;
        };
        const auto text = [&](std::string& into) {
            const char* v = value();
            if (v == nullptr) {
                return false;
            }
            into = v;
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--port") {
            ok = number(0, 65535, options.port);
        } else if (arg == "--realm") {
            ok = text(options.digest.realm);
        } else if (arg == "--user") {
            ok = text(options.digest.user);
        } else if (arg == "--password") {
            ok = text(options.digest.password);
        } else if (arg == "--algorithm") {
            std::string name;
            ok = text(name);
            const auto algorithm = parseAlgorithm(name);
            if (ok && !algorithm) {
                std::fprintf(stderr, "kolvo-horn-sim: unknown algorithm %s\n", name.c_str());
                ok = false;
            } else if (ok) {
                options.digest.algorithm = *algorithm;
            }
        } else if (arg == "--qop") {
            std::string name;
            ok = text(name);
            if (ok && name != "auth" && name != "auth-int" && name != "none") {
                std::fprintf(stderr, "kolvo-horn-sim: unknown qop %s\n", name.c_str());
                ok = false;
            }
            options.digest.qop = name == "none" ? "" : name;
        } else if (arg == "--userhash") {
            options.digest.userhash = true;
        } else if (arg == "--fail") {
            std::string mode;
            ok = text(mode);
            if (mode == "wrong-password") {
                options.fail = FailMode::kWrongPassword;
            } else if (mode == "500") {
                options.fail = FailMode::kServerError;
            } else if (mode == "slow") {
                options.fail = FailMode::kSlow;
            } else if (ok) {
                std::fprintf(stderr, "kolvo-horn-sim: unknown failure mode %s\n", mode.c_str());
                ok = false;
            }
        } else if (arg == "--slow-ms") {
            ok = number(0, 600000, options.slowMs);
        } else if (arg == "--read-timeout-ms") {
            ok = number(1, 600000, options.readTimeoutMs);
        } else {
            std::fprintf(stderr, "kolvo-horn-sim: unknown option %s\n", argv[i]);
            ok = false;
        }
        if (!ok) {
            usage(stderr);
            return std::nullopt;
        }
    }
    return options;
}

void setTimeouts(int fd, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int run(const Options& options) {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
        std::fputs("kolvo-horn-sim: libgcrypt too old\n", stderr);
        return 1;
    }
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        std::perror("kolvo-horn-sim: socket");
        return 1;
    }
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(options.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        std::perror("kolvo-horn-sim: bind");
        ::close(listener);
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);

    DigestChecker checker(options.digest);
    printLine(std::to_string(port));
    printLine("kolvo-horn-sim: listening on http://127.0.0.1:" + std::to_string(port) +
              "/ (realm \"" + printable(options.digest.realm) + "\", user \"" +
              printable(options.digest.user) + "\", algorithm " +
              std::string(algorithmName(options.digest.algorithm)) + ", qop " +
              (options.digest.qop.empty() ? "none" : options.digest.qop) +
              (options.digest.userhash ? ", userhash" : "") + ")");

    std::list<std::unique_ptr<Worker>> workers;
    const auto reap = [&](bool all) {
        for (auto it = workers.begin(); it != workers.end();) {
            if (all || (*it)->done) {
                (*it)->thread.join();
                ::close((*it)->fd);
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    };

    while (gStopSignal == 0) {
        pollfd pfd{listener, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 200);
        reap(false);
        if (ready <= 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd =
            ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        setTimeouts(fd, options.readTimeoutMs);
        char peerText[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
        std::string peerName = std::string(peerText) + ":" + std::to_string(ntohs(peer.sin_port));
        auto worker = std::make_unique<Worker>();
        Worker* w = worker.get();
        w->fd = fd;
        w->thread = std::thread([w, fd, &options, &checker, peerName] {
            Connection(fd, options, checker, peerName).serve();
            ::shutdown(fd, SHUT_RDWR);
            w->done = true;
        });
        workers.push_back(std::move(worker));
    }

    // Stopping: wake every connection thread, then wait for all of them.
    {
        std::lock_guard lock(gStopMutex);
        gStopping = true;
    }
    gStopCv.notify_all();
    ::close(listener);
    for (auto& worker : workers) {
        ::shutdown(worker->fd, SHUT_RDWR);
    }
    reap(true);
    printLine("kolvo-horn-sim: stopped; requests: " + std::to_string(gRequests.load()) +
              ", horn sounded: " + std::to_string(gSounded.load()));
    return 0;
}

}  // namespace
}  // namespace hornsim

int main(int argc, char** argv) {
    const auto options = hornsim::parseOptions(argc, argv);
    if (!options) {
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = hornsim::onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return hornsim::run(*options);
}
