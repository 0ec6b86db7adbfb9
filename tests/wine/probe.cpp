// Test helper run under Wine next to Tolvane.scr. It sees the saver's windows from
// another process, as the display settings would:
//   probe parent W H SECONDS [hidden]
//                             a top-level window of outer size W x H; prints "hwnd N",
//                             then serves stdin commands ("children", "info",
//                             "desktop", "close") and closes itself after SECONDS or when
//                             stdin ends
//   probe dialog              the settings dialog's controls, one per line
//   probe window CLASS [FACE HEIGHT CHARSET]
//                             the top-level window of that class, with its children; with
//                             a font (LOGFONT's face, %XX-escaped UTF-8, height and
//                             character set), each one's text's size in it ("extent=WxH")
//   probe strings PATH        the string tables of the program at PATH: one line per
//                             block and language, with how many texts it holds
//   probe box CAPTION         the message box with that caption, one line per control
//   probe lock PATH           holds PATH open against writers until stdin ends
//   probe post TARGET MSG WPARAM
//                             posts a message to a window: a decimal handle, or "saver"
//                             for the full-screen saver window
//   probe power TARGET SETTING VALUE [LENGTH [MS]]
//                             sends TARGET a power-setting change as Windows does: a
//                             POWERBROADCAST_SETTING for SETTING (display, battery,
//                             energy, other; none sends no structure) holding the DWORD
//                             VALUE in LENGTH bytes of data (default 4), in the target's
//                             own memory; prints "sent before=N after=M ms=T", the ticks
//                             the saver had run before sending and MS ms after (default
//                             0), and the time from the sending to the second count
//   probe ticks TARGET MS     prints "ticks first=N last=M ms=T": the saver's ticks run,
//                             counted MS ms apart, and the time between the counts
// Output is UTF-8, one "key=value ..." record per line, flushed at once.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Out(const std::string &Line) {
  DWORD Written = 0;
  const std::string Text = Line + "\n";
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), Text.data(), DWORD(Text.size()), &Written, nullptr);
}

std::string Utf8(const std::wstring &Wide) {
  if (Wide.empty()) return {};
  const int Size =
      WideCharToMultiByte(CP_UTF8, 0, Wide.data(), int(Wide.size()), nullptr, 0, nullptr, nullptr);
  std::string Text(Size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, Wide.data(), int(Wide.size()), Text.data(), Size, nullptr,
                      nullptr);
  return Text;
}

std::string ClassOf(HWND Window) {
  wchar_t Name[128] = {};
  GetClassNameW(Window, Name, 128);
  return Utf8(Name);
}

std::string TextOf(HWND Window) {
  wchar_t Text[256] = {};
  GetWindowTextW(Window, Text, 256);
  return Utf8(Text);
}

std::string Number(unsigned long long Value, bool Hex = false) {
  char Text[32];
  std::snprintf(Text, sizeof Text, Hex ? "%llx" : "%llu", Value);
  return Text;
}

// One line about a window: the fields every command shares.
std::string Describe(HWND Window) {
  RECT R{};
  GetWindowRect(Window, &R);
  RECT C{};
  GetClientRect(Window, &C);
  DWORD Pid = 0;
  GetWindowThreadProcessId(Window, &Pid);
  POINT Origin{0, 0};
  ClientToScreen(Window, &Origin);
  return "hwnd=" + Number(reinterpret_cast<uintptr_t>(Window)) + " pid=" + Number(Pid) +
         " class=" + ClassOf(Window) +
         " style=" + Number(DWORD(GetWindowLongW(Window, GWL_STYLE)), true) +
         " exstyle=" + Number(DWORD(GetWindowLongW(Window, GWL_EXSTYLE)), true) +
         " ox=" + std::to_string(Origin.x) + " oy=" + std::to_string(Origin.y) +
         " x=" + std::to_string(R.left) + " y=" + std::to_string(R.top) +
         " w=" + std::to_string(R.right - R.left) + " h=" + std::to_string(R.bottom - R.top) +
         " cw=" + std::to_string(C.right) + " ch=" + std::to_string(C.bottom) +
         " visible=" + std::to_string(IsWindowVisible(Window) ? 1 : 0) +
         " parent=" + Number(reinterpret_cast<uintptr_t>(GetParent(Window)));
}

// ---- parent -------------------------------------------------------------------------

HWND Parent = nullptr;

LRESULT CALLBACK ParentProc(HWND Window, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_TIMER) {
    DestroyWindow(Window);
    return 0;
  }
  if (Msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(Window, Msg, wParam, lParam);
}

BOOL CALLBACK PrintChild(HWND Window, LPARAM) {
  // Direct children only: the preview is one, anything it made itself is not.
  if (GetParent(Window) == Parent) Out("child " + Describe(Window));
  return TRUE;
}

// Commands arrive on stdin; a closed stdin (the harness went away) closes the window.
DWORD WINAPI ReadCommands(LPVOID) {
  std::string Line;
  char c;
  DWORD Read = 0;
  HANDLE In = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(In, &c, 1, &Read, nullptr) && Read == 1) {
    if (c == '\r') continue;
    if (c != '\n') {
      Line += c;
      continue;
    }
    if (Line == "children") {
      EnumChildWindows(Parent, PrintChild, 0);
      Out("end");
    } else if (Line == "info") {
      Out("window " + Describe(Parent));
    } else if (Line == "desktop") {
      // Its handle holds only while a window is up: Wine makes the desktop anew after.
      Out("desktop " + Number(reinterpret_cast<uintptr_t>(GetDesktopWindow())));
    } else if (Line == "close") {
      PostMessageW(Parent, WM_CLOSE, 0, 0);
      return 0;
    } else {
      Out("error unknown command " + Line);
    }
    Line.clear();
  }
  PostMessageW(Parent, WM_CLOSE, 0, 0);
  return 0;
}

int RunParent(int Width, int Height, int Seconds, bool Hidden) {
  WNDCLASSW Class{};
  Class.lpfnWndProc = ParentProc;
  Class.hInstance = GetModuleHandleW(nullptr);
  Class.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  Class.lpszClassName = L"ProbeParent";
  RegisterClassW(&Class);
  // A frame and a caption, so that outer and client size differ.
  Parent = CreateWindowExW(0, L"ProbeParent", L"Probe parent",
                           WS_OVERLAPPEDWINDOW | (Hidden ? 0 : WS_VISIBLE), 40, 40, Width, Height,
                           nullptr, nullptr, Class.hInstance, nullptr);
  if (!Parent) {
    Out("error CreateWindowEx " + std::to_string(GetLastError()));
    return 2;
  }
  SetTimer(Parent, 1, UINT(Seconds) * 1000u, nullptr);
  Out("hwnd " + Number(reinterpret_cast<uintptr_t>(Parent)) + " " + Describe(Parent));
  CreateThread(nullptr, 0, ReadCommands, nullptr, 0, nullptr);
  MSG Msg;
  while (GetMessageW(&Msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  Out("closed");
  return 0;
}

// ---- dialog and message box ---------------------------------------------------------

HWND Focus = nullptr;
HFONT MeasureFont = nullptr;  // what the texts are measured in, when given

// The size of the window's text in MeasureFont.
std::string Extent(HWND Window) {
  wchar_t Text[256] = {};
  const int Length = GetWindowTextW(Window, Text, 256);
  HDC Dc = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(Dc, MeasureFont);
  SIZE Size{0, 0};
  GetTextExtentPoint32W(Dc, Text, Length, &Size);
  SelectObject(Dc, Old);
  ReleaseDC(nullptr, Dc);
  return " extent=" + std::to_string(Size.cx) + "x" + std::to_string(Size.cy);
}

BOOL CALLBACK PrintControl(HWND Window, LPARAM) {
  std::string Line = "control " + Describe(Window) + " focus=" + (Window == Focus ? "1" : "0");
  const std::string Class = ClassOf(Window);
  if (Class == "Button")
    Line += " check=" + std::to_string(SendMessageW(Window, BM_GETCHECK, 0, 0));
  if (Class == "msctls_trackbar32")
    Line += " pos=" + std::to_string(SendMessageW(Window, TBM_GETPOS, 0, 0)) +
            " min=" + std::to_string(SendMessageW(Window, TBM_GETRANGEMIN, 0, 0)) +
            " max=" + std::to_string(SendMessageW(Window, TBM_GETRANGEMAX, 0, 0)) +
            " page=" + std::to_string(SendMessageW(Window, TBM_GETPAGESIZE, 0, 0)) +
            " line=" + std::to_string(SendMessageW(Window, TBM_GETLINESIZE, 0, 0)) +
            " tics=" + std::to_string(SendMessageW(Window, TBM_GETNUMTICS, 0, 0));
  if (Class == "Static")
    Line += " icon=" + std::to_string(SendMessageW(Window, STM_GETICON, 0, 0) != 0 ? 1 : 0);
  if (MeasureFont) Line += Extent(Window);
  // The text last: it may hold blanks.
  Line += " text=" + TextOf(Window);
  Out(Line);
  return TRUE;
}

int PrintWindow(const wchar_t *Class, const wchar_t *Caption) {
  HWND Window = FindWindowW(Class, Caption);
  if (!Window) {
    Out("error no such window");
    return 1;
  }
  GUITHREADINFO Info{};
  Info.cbSize = sizeof Info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(Window, nullptr), &Info)) Focus = Info.hwndFocus;
  Out("window " + Describe(Window) + " text=" + TextOf(Window));
  EnumChildWindows(Window, PrintControl, 0);
  return 0;
}

// ---- string tables ------------------------------------------------------------------

int CountTexts(HMODULE Module, const wchar_t *Block, WORD Language) {
  HRSRC Found = FindResourceExW(Module, RT_STRING, Block, Language);
  const DWORD Size = Found ? SizeofResource(Module, Found) : 0;
  const auto *Data = Found ? static_cast<const WORD *>(LockResource(LoadResource(Module, Found)))
                           : nullptr;
  if (!Data) return -1;
  // Sixteen texts, each its length then its characters; an absent one has length 0.
  int Count = 0;
  size_t At = 0;
  for (int i = 0; i < 16 && (At + 1) * 2 <= Size; i++) {
    if (Data[At]) Count++;
    At += 1 + Data[At];
  }
  return Count;
}

BOOL CALLBACK PrintLanguage(HMODULE Module, LPCWSTR, LPCWSTR Block, WORD Language, LONG_PTR) {
  char Text[96];
  std::snprintf(Text, sizeof Text, "strings block=%u lang=%04x texts=%d",
                unsigned(reinterpret_cast<uintptr_t>(Block)), Language,
                CountTexts(Module, Block, Language));
  Out(Text);
  return TRUE;
}

BOOL CALLBACK PrintBlock(HMODULE Module, LPCWSTR Type, LPWSTR Block, LONG_PTR) {
  EnumResourceLanguagesW(Module, Type, Block, PrintLanguage, 0);
  return TRUE;
}

int PrintStrings(const wchar_t *Path) {
  HMODULE Module = LoadLibraryExW(Path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!Module) {
    Out("error LoadLibraryEx " + std::to_string(GetLastError()));
    return 1;
  }
  EnumResourceNamesW(Module, RT_STRING, PrintBlock, 0);
  FreeLibrary(Module);
  return 0;
}

// ---- lock ---------------------------------------------------------------------------

// Holds a file open for reading that others may read but not write, rename or delete,
// as a backup or virus scanner would, until stdin ends.
int RunLock(const wchar_t *Path) {
  HANDLE File = CreateFileW(Path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    Out("error CreateFile " + std::to_string(GetLastError()));
    return 1;
  }
  Out("locked");
  char c;
  DWORD Read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &Read, nullptr) && Read == 1) {
  }
  CloseHandle(File);
  Out("unlocked");
  return 0;
}

// ---- post ---------------------------------------------------------------------------

// A window of the saver: a decimal handle, or "saver" for the full-screen saver window.
HWND TargetWindow(const std::wstring &Target) {
  HWND Window =
      Target == L"saver"
          ? FindWindowW(L"TolvaneForm", L"frmMain")
          : reinterpret_cast<HWND>(static_cast<uintptr_t>(_wcstoui64(Target.c_str(), nullptr, 10)));
  return Window && IsWindow(Window) ? Window : nullptr;
}

// A queued message, as another program or the system would send it.
int Post(const std::wstring &Target, const wchar_t *Msg, const wchar_t *wParam) {
  HWND Window = TargetWindow(Target);
  if (!Window) {
    Out("error no such window");
    return 1;
  }
  if (!PostMessageW(Window, UINT(wcstoul(Msg, nullptr, 0)), WPARAM(wcstoul(wParam, nullptr, 0)),
                    0)) {
    Out("error PostMessage " + std::to_string(GetLastError()));
    return 1;
  }
  Out("posted");
  return 0;
}

// An argument in UTF-8 with %XX escapes: Wine hands over a command line's other bytes
// as the Unix locale reads them, which need not be UTF-8.
std::wstring PercentDecoded(const std::wstring &Text) {
  std::string Bytes;
  for (size_t i = 0; i < Text.size(); i++) {
    if (Text[i] == L'%' && i + 2 < Text.size()) {
      Bytes += char(std::wcstoul(Text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      Bytes += char(Text[i]);
    }
  }
  std::wstring Wide(Bytes.size(), L'\0');
  Wide.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, Bytes.data(), int(Bytes.size()), Wide.data(),
                                         int(Wide.size()))));
  return Wide;
}

// ---- power and ticks ----------------------------------------------------------------

double Milliseconds() {
  LARGE_INTEGER Now, Frequency;
  QueryPerformanceCounter(&Now);
  QueryPerformanceFrequency(&Frequency);
  return double(Now.QuadPart) * 1000.0 / double(Frequency.QuadPart);
}

// The ticks the saver has run, or -1 when it does not answer.
long long TicksRun(HWND Window) {
  DWORD_PTR Result = 0;
  if (!SendMessageTimeoutW(Window, RegisterWindowMessageW(L"Tolvane.TicksRun"), 0, 0,
                           SMTO_ABORTIFHUNG, 5000, &Result))
    return -1;
  return static_cast<long long>(Result);
}

std::string Fixed(double Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f", Value);
  return Text;
}

int SendPower(const std::wstring &Target, const std::wstring &Setting, DWORD Value, DWORD Length,
              int WaitMs) {
  static const GUID Display = {
      0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
  static const GUID Battery = {
      0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};
  static const GUID Energy = {
      0x550e8400, 0xe29b, 0x41d4, {0xa7, 0x16, 0x44, 0x66, 0x55, 0x44, 0x00, 0x00}};
  // GUID_ACDC_POWER_SOURCE: one the saver does not rest by.
  static const GUID Other = {
      0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
  const GUID *Guid = Setting == L"display"   ? &Display
                     : Setting == L"battery" ? &Battery
                     : Setting == L"energy"  ? &Energy
                     : Setting == L"other"   ? &Other
                                             : nullptr;
  if (!Guid && Setting != L"none") {
    Out("error unknown setting");
    return 2;
  }
  HWND Window = TargetWindow(Target);
  if (!Window) {
    Out("error no such window");
    return 1;
  }
  // The structure lives in the receiver's memory, as the system's own broadcast does: a
  // pointer into this process would mean nothing there.
  DWORD Pid = 0;
  GetWindowThreadProcessId(Window, &Pid);
  HANDLE Process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, Pid);
  if (!Process) {
    Out("error OpenProcess " + std::to_string(GetLastError()));
    return 1;
  }
  unsigned char Buffer[64] = {};
  auto *Broadcast = reinterpret_cast<POWERBROADCAST_SETTING *>(Buffer);
  if (Guid) Broadcast->PowerSetting = *Guid;
  Broadcast->DataLength = Length;
  std::memcpy(Broadcast->Data, &Value, sizeof Value);
  void *Remote = nullptr;
  if (Guid) {
    Remote = VirtualAllocEx(Process, nullptr, sizeof Buffer, MEM_COMMIT | MEM_RESERVE,
                            PAGE_READWRITE);
    if (!Remote || !WriteProcessMemory(Process, Remote, Buffer, sizeof Buffer, nullptr)) {
      Out("error writing the setting " + std::to_string(GetLastError()));
      CloseHandle(Process);
      return 1;
    }
  }
  const long long Before = TicksRun(Window);
  const double Sent = Milliseconds();
  DWORD_PTR Answer = 0;
  const bool Delivered =
      SendMessageTimeoutW(Window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                          reinterpret_cast<LPARAM>(Remote), SMTO_ABORTIFHUNG, 5000, &Answer) != 0;
  if (WaitMs > 0) Sleep(DWORD(WaitMs));
  const long long After = TicksRun(Window);
  const double Counted = Milliseconds();
  if (Remote) VirtualFreeEx(Process, Remote, 0, MEM_RELEASE);
  CloseHandle(Process);
  if (!Delivered) {
    Out("error SendMessage " + std::to_string(GetLastError()));
    return 1;
  }
  Out("sent answer=" + std::to_string(static_cast<long long>(Answer)) +
      " before=" + std::to_string(Before) + " after=" + std::to_string(After) +
      " ms=" + Fixed(Counted - Sent));
  return 0;
}

int CountTicks(const std::wstring &Target, int WaitMs) {
  HWND Window = TargetWindow(Target);
  if (!Window) {
    Out("error no such window");
    return 1;
  }
  const long long First = TicksRun(Window);
  const double Start = Milliseconds();
  Sleep(DWORD(WaitMs));
  const long long Last = TicksRun(Window);
  const double End = Milliseconds();
  Out("ticks first=" + std::to_string(First) + " last=" + std::to_string(Last) +
      " ms=" + Fixed(End - Start));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  // Real pixels, whatever the screen's density, as the saver sees them.
  SetProcessDPIAware();
  const std::wstring Command = argc > 1 ? argv[1] : L"";
  if (Command == L"parent" && (argc == 5 || (argc == 6 && std::wstring(argv[5]) == L"hidden")))
    return RunParent(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), argc == 6);
  if (Command == L"dialog" && argc == 2) return PrintWindow(L"TolvaneForm", L"設定ダイアログ");
  if (Command == L"window" && argc == 3) return PrintWindow(argv[2], nullptr);
  if (Command == L"window" && argc == 6) {
    MeasureFont = CreateFontW(_wtoi(argv[4]), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              BYTE(_wtoi(argv[5])), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              PercentDecoded(argv[3]).c_str());
    return PrintWindow(argv[2], nullptr);
  }
  if (Command == L"strings" && argc == 3) return PrintStrings(argv[2]);
  if (Command == L"box" && argc == 3) return PrintWindow(L"#32770", argv[2]);
  if (Command == L"lock" && argc == 3) return RunLock(argv[2]);
  if (Command == L"post" && argc == 5) return Post(argv[2], argv[3], argv[4]);
  if (Command == L"power" && argc >= 5 && argc <= 7)
    return SendPower(argv[2], argv[3], DWORD(wcstoul(argv[4], nullptr, 0)),
                     argc > 5 ? DWORD(wcstoul(argv[5], nullptr, 0)) : DWORD(sizeof(DWORD)),
                     argc > 6 ? _wtoi(argv[6]) : 0);
  if (Command == L"ticks" && argc == 4) return CountTicks(argv[2], _wtoi(argv[3]));
  Out("usage: probe parent W H SECONDS [hidden] | dialog | window CLASS [FACE HEIGHT CHARSET] | "
      "strings PATH | box CAPTION | lock PATH | post TARGET MSG WPARAM | "
      "power TARGET SETTING VALUE [LENGTH [MS]] | ticks TARGET MS");
  return 2;
}
