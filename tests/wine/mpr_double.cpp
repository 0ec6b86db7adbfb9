// MPR.DLL for the Wine tests, whose own only stubs it: PwdChangePasswordA logs its
// arguments and the foreground window at the moment of the call.
#include "double_log.h"

DOUBLE_DLLMAIN("MPR.DLL")

extern "C" __declspec(dllexport) DWORD WINAPI
    PwdChangePasswordA(LPCSTR Provider, HWND Parent, DWORD Reserved, LPVOID Data) {
  DoubleLog("change provider=" + std::string(Provider ? Provider : "(null)") +
            " hwnd=" + Handle(Parent) + " foreground=" + Handle(GetForegroundWindow()) +
            " reserved=" + std::to_string(Reserved) +
            " data=" + std::to_string(reinterpret_cast<uintptr_t>(Data)));
  return 0;
}
