// kolvo-horn-sim: a Digest-protected networked horn on loopback, for the demo
// and the end-to-end tests. The first line of output is the port it listens on.
#include <csignal>

#include "options.hpp"
#include "server.hpp"
#include "server_state.hpp"

namespace {

void onSignal(int) {
    hornsim::gStopSignal = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = hornsim::parseOptions(argc, argv);
    if (!options) {
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return hornsim::run(*options);
}
