// The Win32 side of the window layer: the application object with its message loop, a
// window for a form, the forms' font, and bitmaps and icons made from pictures. Only what
// the saver window and the settings dialog use; the dialog's widgets are in controls.h, the
// saver's canvas in gdi_canvas.h, its timer in tick_timer.h.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "ui/ui.h"

// What start-up shows when construction fails: Message is shown with a full stop added.
class Exception {
 public:
  explicit Exception(std::wstring Message) : Message(std::move(Message)) {}
  std::wstring Message;
};

// A top-level or child window that dispatches its messages to a C++ object.
class TWinForm : public TObject {
 public:
  TWinForm() = default;
  TWinForm(const TWinForm &) = delete;  // a form owns its window
  TWinForm &operator=(const TWinForm &) = delete;
  virtual ~TWinForm();
  HWND Handle = nullptr;

  // The window-creation parameters: the hook may change any of them.
  struct TCreateParams {
    DWORD Style, ExStyle;
    int X, Y, Width, Height;
    HWND WndParent;
    const wchar_t *Caption;
  };
  virtual void CreateParams(TCreateParams &Params) = 0;
  // Creates the window from CreateParams; throws Exception on failure.
  void CreateHandle(int Width, int Height);
  // Shows the form (runs OnShow first, once) and brings it to the front.
  virtual void Show();
  // Asks to close: the close query runs first; an accepted close of the main form ends
  // the application's message loop.
  void Close();
  virtual void CloseQuery(bool & /*CanClose*/) {}
  // Whether the message loop gives the form's keys dialog handling (Tab, Enter, Esc).
  virtual bool IsDialog() const { return false; }

  // The window procedure of every form's window class.
  static LRESULT CALLBACK StaticWndProc(HWND, UINT, WPARAM, LPARAM);

 protected:
  virtual LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam);
  virtual void DoShow() {}

 private:
  bool Shown = false;
};

class TApplication {
 public:
  // Registers the window class and makes the application's own hidden window.
  void Initialize();
  HWND Handle = nullptr;
  void SetTitle(const std::wstring &Title);
  std::wstring Title = L"Tolvane";

  // Makes a form of class T: Ref refers to it before its constructor runs, as the forms'
  // code relies on. The first form made is the main form.
  template <class T>
  void CreateForm(T *&Ref) {
    void *Storage = ::operator new(sizeof(T));
    Ref = static_cast<T *>(Storage);
    try {
      new (Storage) T();
    } catch (...) {
      Ref = nullptr;
      ::operator delete(Storage);
      throw;
    }
    Forms.push_back(Ref);
    if (!MainForm) MainForm = Ref;
  }
  TWinForm *MainForm = nullptr;

  // Runs the message loop: shows the main form, then dispatches until it closes. Each
  // message taken from the queue is offered to OnMessage first. While WaitFor is set the
  // loop also waits on it, and runs OnSignal each time it is signalled.
  void Run();
  void (*OnMessage)(MSG &Msg, bool &Handled) = nullptr;
  HANDLE WaitFor = nullptr;
  void (*OnSignal)() = nullptr;
  void Terminate() { PostQuitMessage(0); }
  // The exception display: a message box owned by the application window.
  void ShowException(const Exception &E);
  // Destroys the forms in the order they were made.
  void DestroyForms();

 private:
  std::vector<TWinForm *> Forms;
};

extern TApplication *Application;

// The screen's pixels per inch, as the system gives it to this process.
int ScreenDpi();

// The forms' font, "ＭＳ Ｐゴシック" laid out 15 pixels high at 120 pixels per inch, made
// for a screen of Dpi pixels per inch. TextHeight is its height there: places and sizes
// laid out for 15 follow it, as ScaleToText does.
struct TFormFont {
  HFONT Font;
  int TextHeight;
};
TFormFont CreateFormFont(int Dpi = ScreenDpi());
inline int ScaleToText(int Value, int TextHeight) { return MulDiv(Value, TextHeight, 15); }
// The forms' font face, which the designed layout belongs to.
extern const wchar_t FormFontFace[];
// A font of that face at Points for a screen of Dpi pixels per inch, in the user's
// character set: the system's dialog font is "MS Shell Dlg 2" at 8 points.
HFONT CreatePointFont(const std::wstring &Face, int Points, int Dpi = ScreenDpi());

// A text of the string tables (texts.h) in the language the system's resource loader
// picks for the user; empty when there is none.
std::wstring ResourceText(unsigned Id);

// A 32-bit top-down DIB section holding a picture (or an icon image).
HBITMAP MakeBitmap(const TPicture &Picture, HDC Dc);
// An icon from a picture (opaque) of the given size.
HICON MakeIcon(const TPicture &Picture, const uint8_t *Mask = nullptr);

// A function of a library loaded at run time, or null.
template <class F>
F ProcAddress(HMODULE Module, const char *Name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(Module, Name)));
}
