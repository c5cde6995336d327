/*
 * Runs a small HTTP server on its own threads so that tests can talk to a real socket. One thread
 * accepts connections and gives each its own worker, which cuts complete requests out of the
 * received bytes, records them and sends back raw reply bytes from a handler, a script or a
 * default. The request log, script, counters and worker list are shared under one mutex, and a
 * condition variable wakes tests waiting for a count. Threads end by noticing the stop flag
 * between short polls, so stopping joins them before the listening socket is closed.
 */
#include "support/loopback_server.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "common/ascii.hpp"

namespace kolvo::test {

namespace {

// Upper bound on one wait for a socket, and so on how long an idle thread takes to notice the stop
// flag.
constexpr int kPollMs = 20;

// Length of the first complete request in `buffer` (head and a body framed by
// Content-Length or chunked coding), or 0 while it is incomplete.
std::size_t completeRequestLength(const std::string& buffer) {
    std::size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return 0;
    headEnd += 4;
    std::size_t contentLength = 0;
    bool chunked = false;
    // Skips the request line. With no header fields this already equals headEnd - 2, so the loop
    // does not run.
    std::size_t lineStart = buffer.find("\r\n") + 2;
    while (lineStart < headEnd - 2) {
        std::size_t lineEnd = buffer.find("\r\n", lineStart);
        std::string_view line(buffer.data() + lineStart, lineEnd - lineStart);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view name = line.substr(0, colon);
            std::string_view value = trimBlanks(line.substr(colon + 1));
            if (equalsIgnoringAsciiCase(name, "Content-Length")) {
                contentLength = std::strtoull(std::string(value).c_str(), nullptr, 10);
            } else if (equalsIgnoringAsciiCase(name, "Transfer-Encoding") &&
                       equalsIgnoringAsciiCase(value, "chunked")) {
                chunked = true;
            }
        }
        lineStart = lineEnd + 2;
    }
    if (chunked) {
        // The search starts at the CRLF that ends the head, so an empty body, just "0\r\n\r\n",
        // matches too. The pattern is 7 bytes long, hence end + 7.
        std::size_t end = buffer.find("\r\n0\r\n\r\n", headEnd - 2);
        return end == std::string::npos ? 0 : end + 7;
    }
    // A head of 40 bytes with Content-Length 5 is complete from 45 bytes on; anything beyond
    // belongs to the next request.
    return buffer.size() >= headEnd + contentLength ? headEnd + contentLength : 0;
}

}  // namespace

std::string httpAnswer(std::string_view statusLine,
                       const std::vector<std::pair<std::string, std::string>>& fields,
                       std::string_view body) {
    std::string out(statusLine);
    out += "\r\n";
    // A Content-Length or Transfer-Encoding given by the caller is kept as it is, and the body is
    // appended unchanged, so a test can announce a length that differs from the body or pass
    // chunks it has coded itself. Otherwise a body of "ok" gets "Content-Length: 2".
    bool framed = false;
    for (const auto& [name, value] : fields) {
        if (equalsIgnoringAsciiCase(name, "Content-Length") ||
            equalsIgnoringAsciiCase(name, "Transfer-Encoding"))
            framed = true;
        out += name + ": " + value + "\r\n";
    }
    if (!framed)
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

std::string httpAnswer(int code, std::string_view reason) {
    return httpAnswer("HTTP/1.1 " + std::to_string(code) + " " + std::string(reason));
}

LoopbackServer::LoopbackServer(std::vector<Reply> script, std::string address)
    : address_(std::move(address)), script_(script.begin(), script.end()) {
    start();
}

LoopbackServer::LoopbackServer(Handler handler, std::string address)
    : address_(std::move(address)), handler_(std::move(handler)) {
    start();
}

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::start() {
    Result<sock::Listener> listening = sock::listenOn(address_);
    if (!listening)
        throw std::runtime_error("loopback server on " + address_ + ": " + listening.error().text);
    // The socket and port are set before the thread starts, because the accept loop reads
    // listener_ without the lock.
    listener_ = listening.value().socket;
    port_ = listening.value().port;
    acceptor_ = std::thread([this] { acceptLoop(); });
}

std::string LoopbackServer::hostPort() const {
    // An IPv6 address needs brackets to keep its colons apart from the port: "::1" with port 8080
    // gives "[::1]:8080".
    if (address_.find(':') != std::string::npos)
        return "[" + address_ + "]:" + std::to_string(port_);
    return address_ + ":" + std::to_string(port_);
}

std::string LoopbackServer::url(std::string_view target) const {
    return "http://" + hostPort() + std::string(target);
}

// Can be called while the server runs. The script is not consulted when a handler was given.
void LoopbackServer::push(Reply reply) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
}

// Zero or less turns the hang-up off. Workers read the limit at each idle poll, so a change also
// reaches connections already open.
void LoopbackServer::hangUpIdleAfter(std::chrono::milliseconds idle) {
    std::lock_guard lock(mutex_);
    idleLimit_ = idle;
}

std::size_t LoopbackServer::idleHangUpCount() const {
    std::lock_guard lock(mutex_);
    return idleHangUps_;
}

void LoopbackServer::setDefaultReply(Reply reply) {
    std::lock_guard lock(mutex_);
    default_ = std::move(reply);
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::size_t LoopbackServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

std::size_t LoopbackServer::closedByClientCount() const {
    std::lock_guard lock(mutex_);
    return closedByClient_;
}

// Returns at once if the count is already reached, and false if the timeout passes first.
bool LoopbackServer::waitForClosedByClient(std::size_t count,
                                           std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closedByClient_ >= count; });
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool LoopbackServer::waitForConnections(std::size_t count,
                                        std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return connections_ >= count; });
}

void LoopbackServer::stop() {
    // Only the first call does the work, so an explicit stop followed by the destructor is
    // harmless.
    if (stopping_.exchange(true))
        return;
    if (acceptor_.joinable())
        acceptor_.join();
    // With the acceptor joined, no worker can be added any more. The list is swapped out so that
    // the joins happen without the lock, which workers may still need before they can end.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers)
        w.join();
    if (listener_ != sock::kInvalid)
        sock::closeSocket(listener_);
    listener_ = sock::kInvalid;
}

void LoopbackServer::acceptLoop() {
    while (!stopping_) {
        int ready = sock::waitReadable(listener_, kPollMs);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;
        sock::Handle connection = sock::acceptPeer(listener_);
        if (connection == sock::kInvalid)
            continue;
        // The connection is counted in the same locked step that starts its worker, so no count
        // read under the lock misses a worker already in the list.
        std::lock_guard lock(mutex_);
        ++connections_;
        workers_.emplace_back([this, connection] { serve(connection); });
        changed_.notify_all();
    }
}

Reply LoopbackServer::nextReply(const std::string& request) {
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        // The index counts from 0 across all connections. The request is recorded before its reply
        // is sent, so a client holding an answer finds its request in the log.
        index = requests_.size();
        requests_.push_back(request);
        changed_.notify_all();
        if (!handler_) {
            if (script_.empty())
                return default_;
            Reply reply = std::move(script_.front());
            script_.pop_front();
            return reply;
        }
    }
    // Called without the lock, so the handler may use the server's locking methods, and may run on
    // several connections at once.
    return handler_(request, index);
}

void LoopbackServer::serve(sock::Handle connection) {
    // Bytes left after one request stay here, so requests sent back to back are answered in order
    // before the socket is read again.
    std::string buffer;
    char chunk[16384];
    bool holding = false;
    auto lastActive = std::chrono::steady_clock::now();
    while (!stopping_) {
        if (!holding) {
            if (std::size_t length = completeRequestLength(buffer)) {
                std::string request = buffer.substr(0, length);
                buffer.erase(0, length);
                Reply reply = nextReply(request);
                if (!reply.bytes.empty() &&
                    !sock::sendAll(connection, reply.bytes.data(), reply.bytes.size()))
                    break;
                lastActive = std::chrono::steady_clock::now();
                if (reply.after == Reply::After::kClose)
                    break;
                if (reply.after == Reply::After::kReset) {
                    sock::abortive(connection);
                    return;
                }
                // A held connection stays open but gets no more replies; later bytes are read and
                // dropped, which still lets the client's close be noticed.
                if (reply.after == Reply::After::kHold)
                    holding = true;
                continue;
            }
        }
        int ready = sock::waitReadable(connection, kPollMs);
        if (ready < 0)
            break;
        if (ready == 0) {
            std::lock_guard lock(mutex_);
            // Hangs up only between requests, never on a half-received or held one. With a limit
            // of 50 ms, polls ending at about 20 and 40 ms go on and the one at about 60 ms hangs
            // up.
            if (!holding && buffer.empty() && idleLimit_.count() > 0 &&
                std::chrono::steady_clock::now() - lastActive >= idleLimit_) {
                ++idleHangUps_;
                changed_.notify_all();
                break;
            }
            continue;
        }
        long n = sock::receiveSome(connection, chunk, sizeof chunk);
        // A failed receive counts as closed by the client, just like an orderly end; the server's
        // own hang-ups do not.
        if (n <= 0) {
            std::lock_guard lock(mutex_);
            ++closedByClient_;
            changed_.notify_all();
            break;
        }
        if (!holding)
            buffer.append(chunk, static_cast<std::size_t>(n));
        lastActive = std::chrono::steady_clock::now();
    }
    sock::closeSocket(connection);
}

}  // namespace kolvo::test
