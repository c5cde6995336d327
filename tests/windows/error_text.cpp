// kolvo-error-text CODE: writes the system's message for CODE (US English, else
// the default language) as UTF-8 with its trailing line breaks removed, or
// nothing when the system has none. Asked directly, not through the program's code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kolvo-error-text CODE\n", stderr);
        return 2;
    }
    const DWORD code = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    for (DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
        wchar_t buffer[2048];
        DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, language, buffer, 2048, nullptr);
        while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n')) {
            --n;
        }
        if (n == 0) {
            continue;
        }
        std::string utf8(n * 4, '\0');
        const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), utf8.data(),
                                             static_cast<int>(utf8.size()), nullptr, nullptr);
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(size), &written,
                  nullptr);
        return 0;
    }
    return 1;
}
