#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cstdlib>

#include "console/journal_sink.hpp"
#include "console/standard_output.hpp"

namespace kolvo {
namespace {

class JournalSink : public LineSink {
  public:
    void write(const LogRecord& record) override {
        std::vector<std::string> fields = journalFields(record);
        std::vector<iovec> parts;
        parts.reserve(fields.size());
        for (std::string& field : fields) {
            parts.push_back(iovec{field.data(), field.size()});
        }
        if (sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) < 0) {
            standardOutput().write(std::string(record.text) + "\n");
        }
    }
};

}  // namespace

std::unique_ptr<LineSink> journalSinkForStandardOutput() {
    struct stat output {};
    if (fstat(STDOUT_FILENO, &output) != 0 ||
        !namesStream(std::getenv("JOURNAL_STREAM"), output.st_dev, output.st_ino)) {
        return nullptr;
    }
    drainStandardOutput();
    return std::make_unique<JournalSink>();
}

}  // namespace kolvo
