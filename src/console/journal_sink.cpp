#include "console/journal_sink.hpp"

#include <cstdio>

namespace kolvo {

std::vector<std::string> journalFields(const LogRecord& record) {
    const std::string_view summary = record.message.substr(0, record.message.find('\n'));
    std::vector<std::string> fields = {
        "MESSAGE=" + std::string(record.text),
        record.level == LineLevel::kError ? "PRIORITY=3" : "PRIORITY=6",
        "KOLVO_SUMMARY=" + std::string(summary), "SYSLOG_IDENTIFIER=kolvo"};
    for (const LogArgument& argument : record.arguments) {
        if (argument.key == "Horn") {
            // A journal field may hold any bytes, line feeds too.
            fields.push_back("KOLVO_HORN=" + valueText(argument.value));
            break;
        }
    }
    return fields;
}

bool namesStream(const char* journalStream, unsigned long long device, unsigned long long inode) {
    if (journalStream == nullptr) {
        return false;
    }
    unsigned long long namedDevice = 0;
    unsigned long long namedInode = 0;
    char rest = 0;
    return std::sscanf(journalStream, "%llu:%llu%c", &namedDevice, &namedInode, &rest) == 2 &&
           namedDevice == device && namedInode == inode;
}

}  // namespace kolvo
