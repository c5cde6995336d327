/*
 * Sends text to the Windows event log through a source handle opened at construction and closed at
 * destruction; when opening fails the handle is null, and both report() and the destructor do
 * nothing.
 */
#include "app/hosting/event_log_win32.hpp"

#include <windows.h>

#include <string>

#include "common/service_identity.hpp"
#include "common/utf16_win32.hpp"

namespace kolvo {

EventLog::EventLog(std::string_view source)
    : source_(RegisterEventSourceW(nullptr, utf16FromUtf8(source).c_str())) {}

EventLog::~EventLog() {
    if (source_ != nullptr) {
        DeregisterEventSource(source_);
    }
}

void EventLog::report(bool error, std::string_view text) const {
    if (source_ == nullptr) {
        return;
    }
    // The Event Viewer breaks lines at "\r\n" only.
    std::wstring lines;
    for (wchar_t c : utf16FromUtf8(text)) {
        if (c == L'\n') {
            lines += L'\r';
        }
        lines += c;
    }
    // Fills the "%1" of the message. The array holds only a pointer into lines, which must live
    // until ReportEventW returns.
    const wchar_t* strings[] = {lines.c_str()};
    ReportEventW(source_, error ? EVENTLOG_ERROR_TYPE : EVENTLOG_INFORMATION_TYPE, 0,
                 kEventLineMessageId, nullptr, 1, 0, strings, nullptr);
}

}  // namespace kolvo
