/*
 * Holds the state shared by the accepting thread and the connection threads, with helpers for
 * output and interruptible waiting. Stopping has two stages: a plain signal flag that the server
 * loop polls, then gStopping, which wakes waiting threads.
 */
#include "server_state.hpp"

#include <cstdio>
#include <ctime>

namespace hornsim {

volatile std::sig_atomic_t gStopSignal = 0;
std::atomic<bool> gStopping{false};
std::mutex gStopMutex;
std::condition_variable gStopCv;
std::atomic<unsigned long> gRequests{0};
std::atomic<unsigned long> gSounded{0};

namespace {

std::mutex gOutputMutex;

}  // namespace

void printLine(const std::string& line) {
    // One lock covers text, newline and flush, so lines from different threads cannot mix.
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

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Without the unsigned cast, a byte such as 0xc3 could be negative and print as more than
        // two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        // Backslash is escaped too, so a real newline (\x0a) differs from those characters typed
        // literally.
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

bool pause(int ms) {
    std::unique_lock lock(gStopMutex);
    // wait_for returns the flag's value, hence the negation: a full wait gives true.
    return !gStopCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return gStopping.load(); });
}

}  // namespace hornsim
