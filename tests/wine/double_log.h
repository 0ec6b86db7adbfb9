// The log the password-library doubles write for the Wine tests: one line per event,
// appended to the file named by TOLVANE_DOUBLE_LOG (a Windows path), if set.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

inline void DoubleLog(const std::string &Line) {
  char Path[MAX_PATH];
  const DWORD Length = GetEnvironmentVariableA("TOLVANE_DOUBLE_LOG", Path, MAX_PATH);
  if (Length == 0 || Length >= MAX_PATH) return;
  HANDLE File = CreateFileA(Path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) return;
  const std::string Text = Line + "\n";
  DWORD Written = 0;
  WriteFile(File, Text.data(), DWORD(Text.size()), &Written, nullptr);
  CloseHandle(File);
}

inline std::string Handle(HWND Window) {
  return std::to_string(reinterpret_cast<uintptr_t>(Window));
}

// Loading and release, so that a test can tell whether the library was touched at all.
#define DOUBLE_DLLMAIN(Name)                                     \
  BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID) {         \
    if (Reason == DLL_PROCESS_ATTACH) DoubleLog("loaded " Name); \
    if (Reason == DLL_PROCESS_DETACH) DoubleLog("freed " Name);  \
    return TRUE;                                                 \
  }
