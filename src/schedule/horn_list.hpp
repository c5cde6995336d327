// The horns a file sounds: the one under `horn`, or each entry of `horns`.
// Both programs take the list from here, so kolvo sounds exactly the horns
// kolvo-check names and tries.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"

namespace kolvo {

// The most entries `horns` may hold: each horn is a request of its own at
// every match, all sent in the same second.
inline constexpr std::size_t kMaxHorns = 64;

// Why a file's horns cannot be taken at all.
enum class HornListFault {
    kNone,
    kBothKeys,   // `horn` (an empty one too) and `horns` are both in the file
    kEmptyList,  // `horns` is there with no entry
    kTooMany,    // `horns` has more than kMaxHorns entries
};

// One horn: its settings as written and how its lines call it.
struct HornTarget {
    std::string name;      // its `name` as written; empty for `horn` and an unnamed entry
    std::size_t position;  // its place in `horns`, from 1; 0 for `horn`
    std::map<std::string, std::string> settings;  // url, username, password as written
    std::size_t listSize = 1;                     // the number of horns in the list it came from
    // Its url was cut at a comment where a password may have stood
    // (config::CutAddresses): no line shows what follows its "//".
    bool addressCut = false;
    // Its name is one of the file's passwords (an alias of one): shown as "***".
    bool nameIsPassword = false;

    // The value of a key, empty text when the key is absent.
    std::string setting(std::string_view key) const;
    // The value of the argument "Horn" in its lines: its name ("***" for one
    // that is a password), else "horn N" for an entry of a list of two or
    // more; empty (no argument) for `horn` and the only entry of a list.
    std::string label() const;
    // How findings and kolvo-check call it: its label, else "the horn".
    std::string title() const;
    // Its url as a line shows it: any password masked ("http://admin:***@h"),
    // nothing after the "//" of a cut one ("http://***"), and invisible
    // characters escaped.
    std::string shownAddress() const;
    // A text about its request as a line shows it: for a cut url, every
    // piece of it after the "//" masked (withoutCutAddress); else unchanged.
    std::string masked(std::string_view text) const;
};

// What keeps the file's horns from being taken, kNone when nothing does.
HornListFault hornListFault(const config& conf);

// The horns `conf` sounds, in file order: the entries of `horns`, else the one
// under `horn` (without settings when the file has no `horn`: its request
// fails with the empty address's line, as it always has). None when
// hornListFault says the list cannot be taken.
std::vector<HornTarget> hornsOf(const config& conf);

// Every horn the file writes, whether or not the list can be taken: the one
// under `horn` (also when the file has neither key), then each entry of
// `horns`. What a file that cannot be taken holds, for its lines and findings;
// hornsOf when it can.
std::vector<HornTarget> writtenHorns(const config& conf);

// The horns called `name` in their lines: by their `name`, or, an unnamed entry
// of a list of two or more, by its "horn N" (every one when two share it: an
// entry named "horn 3" and the unnamed third). None when no horn is called so.
std::vector<HornTarget> hornsNamed(const std::vector<HornTarget>& horns, std::string_view name);

}  // namespace kolvo
