// One client connection of the demo horn: reads requests, checks their
// credentials and answers them.
#pragma once

#include <string>

#include "digest_check.hpp"
#include "options.hpp"

namespace hornsim {

// Serves requests on `fd` until the client closes, a request cannot be read,
// a reply says close, or the program stops. The caller closes `fd`.
void serveConnection(int fd, const Options& options, DigestChecker& checker,
                     const std::string& peer);

}  // namespace hornsim
