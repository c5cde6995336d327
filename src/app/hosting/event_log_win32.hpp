// Entries in the Windows event log: the Application log, source "Kolvo System"
// (an instance's "Kolvo System (NAME)", common/service_identity.hpp),
// registered by kolvo-service install with kolvo.exe as its message file (one
// message, "%1": the event's text is the line itself). Windows builds only.
#pragma once

#include <string_view>

namespace kolvo {

class EventLog {
  public:
    explicit EventLog(std::string_view source);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // One event: an error or an information event whose text is `text` (UTF-8,
    // lines separated by '\n'). Nothing happens when the log cannot be opened.
    void report(bool error, std::string_view text) const;

  private:
    void* source_;
};

}  // namespace kolvo
