// What the demo horn's threads share: the stop request, the lines it prints
// and its counters.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <string_view>

namespace hornsim {

extern volatile std::sig_atomic_t gStopSignal;  // set by SIGINT and SIGTERM
extern std::atomic<bool> gStopping;             // the server loop is shutting down
extern std::mutex gStopMutex;
extern std::condition_variable gStopCv;
extern std::atomic<unsigned long> gRequests;
extern std::atomic<unsigned long> gSounded;

// One line on standard output, whole, flushed.
void printLine(const std::string& line);

// Local date and time with milliseconds.
std::string timestamp(std::chrono::system_clock::time_point when);

// What a client sent, made safe to print on a terminal.
std::string printable(std::string_view text);

// Waits up to `ms` unless the program is stopping; false when it is.
bool pause(int ms);

}  // namespace hornsim
