// The folder that holds the running program's file. Windows builds only.
#pragma once

#include <string>

namespace kolvo {

// For example L"C:\\Kolvo" for C:\Kolvo\kolvo.exe: no final backslash.
std::wstring programFolder();

}  // namespace kolvo
