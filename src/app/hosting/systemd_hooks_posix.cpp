/*
 * Reports to systemd through sd_notify and turns SIGTERM into a flag that stopRequested() polls.
 * systemdHooks() builds the object only when a notification socket is named, and its constructor
 * installs the handler, so without the socket SIGTERM keeps the effect it had.
 */
#include <systemd/sd-daemon.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/hosting/systemd_hooks.hpp"

namespace kolvo {
namespace {

// Set by the SIGTERM handler: the one thing a handler may safely do.
volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void onStopSignal(int) {
    stopSignalled = 1;
}

class SystemdHooks : public ServiceHooks {
  public:
    SystemdHooks() {
        std::uint64_t usec = 0;
        // A negative result (an error) and 0 (no watchdog for this process) both leave the pings
        // off.
        watchdog_ = sd_watchdog_enabled(0, &usec) > 0;
        struct sigaction action {};
        // The zeroed flags leave out SA_RESTART, so a blocking call that SIGTERM interrupts can
        // end early with EINTR.
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
    }

    void ready(std::string_view status) override { send("READY=1\nSTATUS=" + std::string(status)); }
    void status(std::string_view text) override { send("STATUS=" + std::string(text)); }
    void passDone() override {
        if (watchdog_) {
            send("WATCHDOG=1");
        }
    }
    bool stopRequested() override {
        if (stopSignalled == 0) {
            return false;
        }
        // Keeps STOPPING=1 to a single message, however often the caller asks.
        if (!stopping_) {
            stopping_ = true;
            send("STOPPING=1");
        }
        return true;
    }

  private:
    static void send(const std::string& state) { sd_notify(0, state.c_str()); }

    bool watchdog_ = false;
    bool stopping_ = false;
};

}  // namespace

std::unique_ptr<ServiceHooks> systemdHooks() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    if (socket == nullptr || *socket == '\0') {
        return nullptr;
    }
    return std::make_unique<SystemdHooks>();
}

}  // namespace kolvo
