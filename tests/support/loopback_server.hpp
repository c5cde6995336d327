// A scripted HTTP/1.1 server on a loopback address for tests: it records every
// request as raw bytes and answers each from a script of raw answer bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback_socket.hpp"

namespace kolvo::test {

// What the server does with one request.
struct Reply {
    enum class After {
        kKeepOpen,  // wait for the next request on the same connection
        kClose,     // close the connection in order
        kReset,     // close the connection with a TCP reset
        kHold,      // say nothing more and keep the connection open until the server stops
    };
    std::string bytes;  // sent as they are, possibly nothing
    After after = After::kKeepOpen;

    static Reply send(std::string bytes) { return {std::move(bytes), After::kKeepOpen}; }
    static Reply sendAndClose(std::string bytes) { return {std::move(bytes), After::kClose}; }
    // Accepts the request and never answers.
    static Reply silence() { return {{}, After::kHold}; }
    // Closes the connection without a word.
    static Reply hangUp() { return {{}, After::kClose}; }
};

// An answer's raw bytes: status line, the given fields in order, a
// Content-Length field for the body (unless `fields` has one or a
// Transfer-Encoding), an empty line and the body.
std::string httpAnswer(std::string_view statusLine,
                       const std::vector<std::pair<std::string, std::string>>& fields = {},
                       std::string_view body = {});
// "HTTP/1.1 <code> <reason>" with an empty body.
std::string httpAnswer(int code, std::string_view reason);

class LoopbackServer {
  public:
    // Decides the reply to the request numbered `index` (from 0, over all
    // connections), given its raw bytes.
    using Handler = std::function<Reply(const std::string& request, std::size_t index)>;

    // Answers requests from `script` in order; once it runs out, from the
    // default reply (hang up, unless set otherwise).
    explicit LoopbackServer(std::vector<Reply> script = {}, std::string address = "127.0.0.1");
    explicit LoopbackServer(Handler handler, std::string address = "127.0.0.1");
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    const std::string& address() const { return address_; }
    // "127.0.0.1:41234", or "[::1]:41234" for IPv6.
    std::string hostPort() const;
    // "http://<hostPort><target>".
    std::string url(std::string_view target = "/") const;

    void push(Reply reply);
    void setDefaultReply(Reply reply);
    // As a device that closes idle connections: one that brings no bytes
    // within `idle` of its acceptance or of its last answer is closed.
    void hangUpIdleAfter(std::chrono::milliseconds idle);
    // Connections closed that way so far.
    std::size_t idleHangUpCount() const;

    // Raw bytes of every complete request so far, in order of arrival.
    std::vector<std::string> requests() const;
    std::size_t requestCount() const;
    // TCP connections accepted so far.
    std::size_t connectionCount() const;
    // Connections the client closed (its end seen), in any state.
    std::size_t closedByClientCount() const;
    // Waits until at least `count` requests have arrived; false on timeout.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until at least `count` connections were accepted; false on timeout.
    bool waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until the client has closed at least `count` connections; false on timeout.
    bool waitForClosedByClient(std::size_t count, std::chrono::milliseconds timeout) const;

    // Closes the listener and every connection, held ones included. Idempotent.
    void stop();

  private:
    void start();
    void acceptLoop();
    void serve(sock::Handle connection);
    Reply nextReply(const std::string& request);

    std::string address_;
    int port_ = 0;
    sock::Handle listener_ = sock::kInvalid;
    Handler handler_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Reply> script_;
    Reply default_ = Reply::hangUp();
    std::vector<std::string> requests_;
    std::size_t connections_ = 0;
    std::size_t closedByClient_ = 0;
    std::chrono::milliseconds idleLimit_{0};  // none
    std::size_t idleHangUps_ = 0;

    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> workers_;  // guarded by mutex_
};

}  // namespace kolvo::test
