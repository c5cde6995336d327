/*
 * Turns the argument list into an Options value in one left-to-right pass that starts from the
 * defaults in the struct. Each option that takes a value pulls it through small lambdas that share
 * the loop index, so reading a value also moves the pass forward. Numbers go through a strict
 * range check, and names are matched against fixed choices. The first failure prints its own
 * message, then the usage, and ends the pass. A repeated option overwrites the earlier one.
 */
#include "options.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace hornsim {
namespace {

void usage(std::FILE* to) {
    std::fputs(
        "usage: kolvo-horn-sim [options]\n"
        "A networked horn on 127.0.0.1 that asks for HTTP Digest credentials.\n"
        "The first line printed is the port; then one line per request.\n"
        "  --port N            port to listen on; 0 (default) picks a free one\n"
        "  --realm TEXT        Digest realm (default kolvo-horn)\n"
        "  --user TEXT         user name (default admin)\n"
        "  --password TEXT     password (default horn)\n"
        "  --algorithm NAME    MD5 (default), SHA-256, SHA-512 or SHA-512-256\n"
        "  --qop NAME          auth (default), auth-int or none\n"
        "  --userhash          ask for a hashed user name\n"
        "  --fail MODE         wrong-password (refuse every answer), 500, slow\n"
        "  --slow-ms N         delay of --fail slow (default 5000)\n"
        "  --read-timeout-ms N close a connection silent for this long (default 10000)\n",
        to);
}

// Accepts text only if all of it is one decimal number within low and high, both included. With
// the port range, "8080" passes, "80x" fails because end stops at the x, and "70000" fails on the
// range.
std::optional<int> parseNumber(const char* text, int low, int high) {
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        return std::nullopt;
    }
    // The range check has already run on the long, so the cast to int loses nothing.
    return static_cast<int>(value);
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Advances i past the value it returns, so the loop does not read that value as an option:
        // for "--port 8080" at i = 1 it returns argv[2] and the loop goes on at 3. A value that
        // looks like an option is still taken as a value.
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kolvo-horn-sim: %s needs a value\n", argv[i]);
                return nullptr;
            }
            return argv[++i];
        };
        // Writes to the target only after the whole check passes, so a bad number leaves the
        // default in place.
        const auto number = [&](int low, int high, int& into) {
            const char* text = value();
            if (text == nullptr) {
                return false;
            }
            const auto parsed = parseNumber(text, low, high);
            if (!parsed) {
                std::fprintf(stderr, "kolvo-horn-sim: bad number %s\n", text);
                return false;
            }
            into = *parsed;
            return true;
        };
        const auto text = [&](std::string& into) {
            const char* v = value();
            if (v == nullptr) {
                return false;
            }
            into = v;
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--port") {
            // The upper limit lets the server narrow the port to 16 bits without loss.
            ok = number(0, 65535, options.port);
        } else if (arg == "--realm") {
            ok = text(options.digest.realm);
        } else if (arg == "--user") {
            ok = text(options.digest.user);
        } else if (arg == "--password") {
            ok = text(options.digest.password);
        } else if (arg == "--algorithm") {
            std::string name;
            ok = text(name);
            const auto algorithm = parseAlgorithm(name);
            // Testing ok first keeps a missing value, which has already been reported, from
            // printing a second message.
            if (ok && !algorithm) {
                std::fprintf(stderr, "kolvo-horn-sim: unknown algorithm %s\n", name.c_str());
                ok = false;
            } else if (ok) {
                options.digest.algorithm = *algorithm;
            }
        } else if (arg == "--qop") {
            std::string name;
            ok = text(name);
            if (ok && name != "auth" && name != "auth-int" && name != "none") {
                std::fprintf(stderr, "kolvo-horn-sim: unknown qop %s\n", name.c_str());
                ok = false;
            }
            options.digest.qop = name == "none" ? "" : name;
        } else if (arg == "--userhash") {
            options.digest.userhash = true;
        } else if (arg == "--fail") {
            std::string mode;
            ok = text(mode);
            if (mode == "wrong-password") {
                options.fail = FailMode::kWrongPassword;
            } else if (mode == "500") {
                options.fail = FailMode::kServerError;
            } else if (mode == "slow") {
                options.fail = FailMode::kSlow;
            } else if (ok) {
                std::fprintf(stderr, "kolvo-horn-sim: unknown failure mode %s\n", mode.c_str());
                ok = false;
            }
        } else if (arg == "--slow-ms") {
            ok = number(0, 600000, options.slowMs);
        } else if (arg == "--read-timeout-ms") {
            // Starts at 1, not 0, because a zero socket timeout means waiting forever.
            ok = number(1, 600000, options.readTimeoutMs);
        } else {
            std::fprintf(stderr, "kolvo-horn-sim: unknown option %s\n", argv[i]);
            ok = false;
        }
        if (!ok) {
            usage(stderr);
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace hornsim
