// The lines both programs write about the configuration they loaded.
#pragma once

#include "config/config.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// Logs what loading came to, in this order: "yamlFile.Get" when the file
// could not be read, "Unmarshal" when it did not decode (each with the error
// under ":"), "Config loaded" with "Times", "Days" and "API URL" (the
// address with any password in it masked; the credentials never show): one
// "API URL" for each horn the file writes (writtenHorns), keyed "API URL
// (hall)" by the label of a horn that has one, and one empty "API URL" for an
// empty list under horns; and
// with a `holidays` key "Holiday ignored" for each entry that does not count,
// then "Holidays loaded" with the entries that do; with a `special` key
// "Special day ignored" for each entry that cannot be used ("Entry", "Dates"
// and its faults under ":"), then "Special days loaded" with one row for each
// entry that can: its dates, and its times or "silent".
void logConfigLoad(const config& conf, const ConfigFile& file, const ConsoleLogger& log);

}  // namespace kolvo
