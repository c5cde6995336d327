#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "app/reload/reload_signal.hpp"

namespace kolvo {
namespace {

// Set by the handler, taken by the loop: the one thing a handler may touch.
std::atomic<bool> reloadAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onReloadSignal(int) {
    reloadAsked.store(true);
}

// A process started from a terminal keeps SIGHUP's own meaning there: the
// terminal went away, so the program ends with it.
bool hasControllingTerminal() {
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return false;
    }
    ::close(terminal);
    return true;
}

}  // namespace

void listenForReloadSignal() {
    struct sigaction before {};
    sigaction(SIGHUP, nullptr, &before);
    // Started with SIGHUP ignored (nohup): the program is meant to outlive
    // the terminal, so the signal can only be a request to reload.
    const bool ignored = before.sa_handler == SIG_IGN;
    if (!ignored && hasControllingTerminal()) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onReloadSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

bool takeReloadSignal() {
    return reloadAsked.exchange(false);
}

}  // namespace kolvo
