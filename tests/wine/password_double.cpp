// PASSWORD.CPL for the Wine tests, which have no such library: VerifyScreenSavePwd logs
// what it is given and what the saver's thread shows at that moment, and answers as the
// test says. TOLVANE_PASSWORD_ANSWERS is a list like "0,1": the n-th call answers the
// n-th digit (0 refuses, 1 accepts); calls past the list accept. TOLVANE_PASSWORD_MOVE
// "X,Y" puts the pointer there before a refusal, as the user's hand would during the
// prompt.
#include <cstdlib>

#include "double_log.h"

DOUBLE_DLLMAIN("PASSWORD.CPL")

namespace {

std::string Environment(const char *Name) {
  char Value[256];
  const DWORD Length = GetEnvironmentVariableA(Name, Value, sizeof Value);
  return Length > 0 && Length < sizeof Value ? std::string(Value, Length) : std::string();
}

std::string Text(HWND Window, bool Class) {
  char Buffer[128] = {};
  if (Class)
    GetClassNameA(Window, Buffer, sizeof Buffer);
  else
    GetWindowTextA(Window, Buffer, sizeof Buffer);
  return Buffer;
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND Window) {
  // The saver loads and frees the library around each call: the count lives in the
  // process's environment.
  const int Calls = std::atoi(Environment("TOLVANE_PASSWORD_CALLS").c_str()) + 1;
  SetEnvironmentVariableA("TOLVANE_PASSWORD_CALLS", std::to_string(Calls).c_str());
  const std::string Answers = Environment("TOLVANE_PASSWORD_ANSWERS");
  const size_t At = size_t(Calls - 1) * 2;
  const BOOL Accept = At < Answers.size() ? Answers[At] != '0' : TRUE;

  // The display count, left as it was: one hide and one show.
  const int Count = ShowCursor(FALSE) + 1;
  ShowCursor(TRUE);
  // What the saver window sets as the cursor when the pointer is over it.
  SetCursor(nullptr);
  SendMessageA(Window, WM_SETCURSOR, reinterpret_cast<WPARAM>(Window),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  const bool Cursor = GetCursor() != nullptr;

  DoubleLog("verify call=" + std::to_string(Calls) + " hwnd=" + Handle(Window) +
            " class=" + Text(Window, true) + " count=" + std::to_string(Count) +
            " cursor=" + std::to_string(Cursor) + " answer=" + std::to_string(Accept) +
            " text=" + Text(Window, false));

  const std::string Move = Environment("TOLVANE_PASSWORD_MOVE");
  if (!Accept && !Move.empty()) {
    char *End = nullptr;
    const long X = std::strtol(Move.c_str(), &End, 10);
    SetCursorPos(int(X), int(std::strtol(End + 1, nullptr, 10)));
  }
  return Accept;
}
