#include <windows.h>

#include <cstdint>

#include "common/local_clock.hpp"
#include "common/system_time_win32.hpp"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace kolvo {
namespace {

// FILETIME counts 100 ns ticks since 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;  // 1970-01-01 as FILETIME

std::int64_t ticksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

// UTC to local time by the Windows zone's rules for that instant. The Ex form
// (dynamic zones, the rules of the year in question) is looked up at run time:
// some Windows-compatible environments lack it, and then the classic call with
// the current zone serves.
bool toLocalTime(const SYSTEMTIME& utc, SYSTEMTIME& local) {
    using ToLocalEx =
        BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*, SYSTEMTIME*);
    static const ToLocalEx toLocalEx = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC found =
            kernel ? GetProcAddress(kernel, "SystemTimeToTzSpecificLocalTimeEx") : nullptr;
        return reinterpret_cast<ToLocalEx>(reinterpret_cast<void*>(found));
    }();
    if (toLocalEx) {
        DYNAMIC_TIME_ZONE_INFORMATION zone{};
        if (GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID &&
            toLocalEx(&zone, &utc, &local)) {
            return true;
        }
    }
    return SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) != 0;
}

// The local broken-down time of a UTC instant; UTC itself when the zone cannot say.
std::tm brokenDownLocal(const FILETIME& utcFile) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    FileTimeToSystemTime(&utcFile, &utc);
    if (!toLocalTime(utc, local)) {
        local = utc;
    }
    return brokenDownTime(local);
}

}  // namespace

std::tm localFieldsAt(std::int64_t epochSeconds) {
    const auto ticks = static_cast<std::uint64_t>(epochSeconds * kTicksPerSecond + kEpochTicks);
    FILETIME file{};
    file.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return brokenDownLocal(file);
}

LocalTime localTimeNow() {
    FILETIME utcFile{};
    // Precise: the ordinary system time advances only at the timer tick.
    GetSystemTimePreciseAsFileTime(&utcFile);
    const std::int64_t utcTicks = ticksOf(utcFile);

    LocalTime result;
    result.epochSeconds = (utcTicks - kEpochTicks) / kTicksPerSecond;
    result.nanosecond =
        static_cast<std::int32_t>(((utcTicks - kEpochTicks) % kTicksPerSecond) * 100);

    // The Windows zone and its daylight-saving rules for this instant, not the C
    // runtime's TZ variable, which knows only the POSIX form. Both calls ask the
    // system for its zone each time (the C runtime's copy would need _tzset), so
    // a zone changed while the program runs counts from this reading on.
    std::tm& tm = result.fields;
    tm = brokenDownLocal(utcFile);
    // Whether daylight-saving time is in force now, by the zone's own account.
    TIME_ZONE_INFORMATION zone{};
    tm.tm_isdst = GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT ? 1 : 0;
    return result;
}

std::chrono::nanoseconds steadyNow() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const std::int64_t ticks = counter.QuadPart;
    // Split to keep the multiplication within 64 bits.
    return std::chrono::seconds(ticks / frequency) +
           std::chrono::nanoseconds((ticks % frequency) * 1'000'000'000 / frequency);
}

void sleepFor(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) {
        return;
    }
    const std::chrono::nanoseconds deadline = steadyNow() + duration;
    // A high-resolution timer where the system has one; Sleep rounds to the
    // scheduler tick (about 15.6 ms) otherwise.
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    for (;;) {
        const std::chrono::nanoseconds left = deadline - steadyNow();
        if (left.count() <= 0) {
            break;
        }
        if (timer != nullptr) {
            LARGE_INTEGER due{};
            due.QuadPart = -((left.count() + 99) / 100);  // relative, in 100 ns units
            if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
                WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0) {
                continue;
            }
            CloseHandle(timer);
            timer = nullptr;
        }
        Sleep(static_cast<DWORD>((left.count() + 999'999) / 1'000'000));
    }
    if (timer != nullptr) {
        CloseHandle(timer);
    }
}

}  // namespace kolvo
