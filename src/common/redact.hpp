// Keeps passwords out of what the program shows.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// A text with the password of every address in it ("scheme://user:password@host")
// replaced by "***": an address alone, or a message that quotes addresses (the
// HTTP library's text about a proxy, our own error texts). Works on the text
// alone, so an address that does not parse is covered too:
// - an address whose host part parses, with a host (one the URL parser takes:
//   "a^b", "%zz" or "{x}" is none): the password of its user
//   information, when there is one (an empty password shows as it is); also
//   "user:1234/5678@10.0.0.5", where the digits before the "/" read as a port
//   and the "@" is followed by what reads as an address of its own;
// - otherwise (also an empty or unusable host: "http:///u:p@h", "http://@/",
//   "http://:80/"), after the scheme and its "//" (if any), a ":" followed later by
//   an "@" marks a password up to the last "@" of the text, since a password
//   may hold "/", "?", "#" and blanks ("user:password@host" without a scheme
//   counts too). This errs towards hiding.
// Text without a password comes back unchanged.
std::string withoutPassword(std::string_view text);

// One address as written, blanks and all (a value of the configuration file):
// besides what withoutPassword hides, whatever may be a password: after the
// scheme's "://" (if any), from the first ":" to the last "@" when an "@"
// follows it ("http://admin:1234 #5678@10.0.0.5/horn" gives
// "http://admin:***@10.0.0.5/horn").
std::string addressWithoutPassword(std::string_view address);

// Whether a horn address that YAML cut at a comment (`value` what it kept,
// `comment` the rest of its line after the "#") is held to hide a password:
// the comment holds an "@", or what follows the value's "//" reads as user
// information ("admin:Hun") and no host that could be meant: no "@" before a
// host, no IPv6 literal, and what follows its ":" is no port. Such an address
// shows as withoutCutAddress gives it.
bool addressCutAtPassword(std::string_view value, std::string_view comment);

// A text about an address that addressCutAtPassword holds to hide a password,
// with nothing of that address after its "//" shown: the whole of that part,
// and each piece of it between ":", "/", "?", "#", "@", ";" and blanks, is
// replaced by "***" wherever it stands as a word of its own (not inside a
// longer word). The address itself gives "http://***"; an error text about it
// `parse "http://***": invalid port ":***" after host`. This errs towards
// hiding: a piece that is also a common word is hidden too.
std::string withoutCutAddress(std::string_view text, std::string_view address);

}  // namespace kolvo
