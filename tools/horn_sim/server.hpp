// The demo horn's server loop.
#pragma once

#include "options.hpp"

namespace hornsim {

// Listens on 127.0.0.1, prints the port as the first line, and serves every
// connection on a thread of its own until SIGINT or SIGTERM; then closes them
// all and prints the counts. Returns the exit status.
int run(const Options& options);

}  // namespace hornsim
