#include <windows.h>

#include <cstdint>

#include "check/local_zone.hpp"
#include "common/system_time_win32.hpp"

namespace kolvo {
namespace {

// FILETIME counts 100 ns ticks since 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;  // 1970-01-01 as FILETIME

using ToLocalEx = BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*,
                                SYSTEMTIME*);

// The Windows zone, read once. The Ex call applies the rules of the year in
// question (dynamic zones); where it is missing, the classic call serves.
class WindowsZone : public LocalZone {
  public:
    WindowsZone() {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC found =
            kernel ? GetProcAddress(kernel, "SystemTimeToTzSpecificLocalTimeEx") : nullptr;
        toLocalEx_ = reinterpret_cast<ToLocalEx>(reinterpret_cast<void*>(found));
        haveZone_ = GetDynamicTimeZoneInformation(&zone_) != TIME_ZONE_ID_INVALID;
    }

    std::tm at(std::int64_t epochSeconds) const override {
        const auto ticks = static_cast<std::uint64_t>(epochSeconds * kTicksPerSecond + kEpochTicks);
        FILETIME file{};
        file.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
        file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        SYSTEMTIME utc{};
        SYSTEMTIME local{};
        FileTimeToSystemTime(&file, &utc);
        const bool converted = (toLocalEx_ && haveZone_ && toLocalEx_(&zone_, &utc, &local)) ||
                               SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) != 0;
        return brokenDownTime(converted ? local : utc);
    }

  private:
    ToLocalEx toLocalEx_ = nullptr;
    DYNAMIC_TIME_ZONE_INFORMATION zone_{};
    bool haveZone_ = false;
};

}  // namespace

const LocalZone& machineZone() {
    static const WindowsZone zone;
    return zone;
}

}  // namespace kolvo
