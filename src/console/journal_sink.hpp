// The systemd journal as the log's destination: when standard output is the
// journal, each log entry, detail lines included, becomes one journal entry
// with its priority, instead of one journal entry per console line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/line_sink.hpp"

namespace kolvo {

// The journal fields of one entry, "NAME=value" each:
//   MESSAGE=<the entry as the console shows it without colour, detail lines included>
//   PRIORITY=3 for ERROR, 6 for INFO
//   KOLVO_SUMMARY=<the first line of the message alone>
//   SYSLOG_IDENTIFIER=kolvo
//   KOLVO_HORN=<the value of the argument "Horn">, only when the entry has one
std::vector<std::string> journalFields(const LogRecord& record);

// Whether the JOURNAL_STREAM text ("<device>:<inode>", in decimal) names the
// file with `device` and `inode`.
bool namesStream(const char* journalStream, unsigned long long device, unsigned long long inode);

// The sink when standard output is the journal (JOURNAL_STREAM names its device
// and inode); nullptr otherwise, and always on Windows. An entry the journal
// refuses goes to standard output as the console would show it without colour
// (libsystemd drops entries silently only when there is no journal socket at
// all, and then no journal can have handed over standard output).
// With a sink, what standard output holds (the banner) is written out first, so
// it stands before the first entry in the journal too.
std::unique_ptr<LineSink> journalSinkForStandardOutput();

}  // namespace kolvo
