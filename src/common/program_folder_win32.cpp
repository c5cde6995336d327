/*
 * Cuts the running program's full path at its last separator, enlarging the buffer until the path
 * fits.
 */
#include "common/program_folder_win32.hpp"

#include <windows.h>

namespace kolvo {

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means a truncated path, so the buffer doubles, 260 to
        // 520, and the call repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/"));
}

}  // namespace kolvo
