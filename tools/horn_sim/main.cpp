// kolvo-horn-sim: a Digest-protected networked horn on loopback, for the demo
// and the end-to-end tests. The first line of output is the port it listens on.
// It is an independent check of the client, so it shares no code with src/: its
// request reading, ASCII helpers and Digest checking are its own server-side
// copies on purpose. options.* reads the command line, connection.* serves one
// client, server.* runs the listening loop, server_state.* holds what they share.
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
