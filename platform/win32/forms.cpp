#include "platform/win32/forms.h"

#include <cstdio>

#include "platform/win32/texts.h"
#include "ui/pixel_order.h"

TApplication *Application = nullptr;

static const wchar_t FormClass[] = L"TolvaneForm";
static const wchar_t ApplicationClass[] = L"TolvaneApplication";

// ---- Forms --------------------------------------------------------------------------

TWinForm::~TWinForm() {
  if (Handle) {
    SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
    DestroyWindow(Handle);
  }
}

void TWinForm::CreateHandle(int Width, int Height) {
  TCreateParams P{WS_POPUP, 0, 0, 0, Width, Height, Application ? Application->Handle : nullptr,
                  L""};
  CreateParams(P);
  Handle = CreateWindowExW(P.ExStyle, FormClass, P.Caption, P.Style, P.X, P.Y, P.Width, P.Height,
                           P.WndParent, nullptr, GetModuleHandleW(nullptr), this);
  if (!Handle) {
    const DWORD Error = GetLastError();
    std::wstring Format = ResourceText(IDS_NO_WINDOW);
    if (Format.find(L"%lu") == std::wstring::npos) Format = L"CreateWindowEx %lu";
    wchar_t Text[160];
    std::swprintf(Text, 160, Format.c_str(), Error);
    throw Exception(Text);
  }
}

void TWinForm::Show() {
  if (!Shown) {
    Shown = true;
    DoShow();
  }
  ShowWindow(Handle, SW_SHOW);
  SetForegroundWindow(Handle);
}

void TWinForm::Close() {
  bool CanClose = true;
  CloseQuery(CanClose);
  if (!CanClose) return;
  if (Application && Application->MainForm == this)
    Application->Terminate();
  else
    ShowWindow(Handle, SW_HIDE);
}

LRESULT TWinForm::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_CLOSE) {
    Close();
    return 0;
  }
  return DefWindowProcW(Handle, Msg, wParam, lParam);
}

LRESULT CALLBACK TWinForm::StaticWndProc(HWND Window, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_NCCREATE) {
    auto *Form = static_cast<TWinForm *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
    Form->Handle = Window;
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Form));
  }
  auto *Form = reinterpret_cast<TWinForm *>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (!Form) return DefWindowProcW(Window, Msg, wParam, lParam);
  return Form->WndProc(Msg, wParam, lParam);
}

// ---- Application --------------------------------------------------------------------

void TApplication::Initialize() {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.style = CS_OWNDC;  // the canvas keeps one device context, pen and all
  Class.lpfnWndProc = TWinForm::StaticWndProc;
  Class.hInstance = GetModuleHandleW(nullptr);
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Class.hbrBackground = nullptr;  // forms paint their own background
  Class.hIcon = LoadIconW(Class.hInstance, MAKEINTRESOURCEW(2));
  Class.lpszClassName = FormClass;
  RegisterClassExW(&Class);

  Class.style = 0;
  Class.lpfnWndProc = DefWindowProcW;
  Class.lpszClassName = ApplicationClass;
  RegisterClassExW(&Class);
  Handle = CreateWindowExW(0, ApplicationClass, Title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, Class.hInstance, nullptr);
}

void TApplication::SetTitle(const std::wstring &NewTitle) {
  Title = NewTitle;
  if (Handle) SetWindowTextW(Handle, Title.c_str());
}

// Enter and Esc press the default and the cancel button only while no Shift, Ctrl or Alt
// is held; held, they go to the focused control like any other key.
static bool IsModifiedEnterOrEsc(const MSG &Msg) {
  if ((Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN) ||
      (Msg.wParam != VK_RETURN && Msg.wParam != VK_ESCAPE))
    return false;
  return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

void TApplication::Run() {
  if (!MainForm) return;
  MainForm->Show();
  MSG Msg;
  for (;;) {
    const DWORD Count = WaitFor ? 1 : 0;
    const DWORD Woken = MsgWaitForMultipleObjectsEx(Count, WaitFor ? &WaitFor : nullptr, INFINITE,
                                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (Count && Woken == WAIT_OBJECT_0 && OnSignal) OnSignal();
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      if (Msg.message == WM_QUIT) return;
      bool Handled = false;
      if (OnMessage) OnMessage(Msg, Handled);
      if (Handled) continue;
      if (MainForm->IsDialog() && !IsModifiedEnterOrEsc(Msg) &&
          IsDialogMessageW(MainForm->Handle, &Msg))
        continue;
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    }
  }
}

void TApplication::ShowException(const Exception &E) {
  const std::wstring Text = E.Message + L".";
  MessageBoxW(Handle, Text.c_str(), Title.c_str(), MB_ICONERROR | MB_OK);
}

void TApplication::DestroyForms() {
  for (TWinForm *Form : Forms) delete Form;
  Forms.clear();
  MainForm = nullptr;
}

// ---- Font ---------------------------------------------------------------------------

int ScreenDpi() {
  HDC Screen = GetDC(nullptr);
  const int Dpi = GetDeviceCaps(Screen, LOGPIXELSY);
  ReleaseDC(nullptr, Screen);
  return Dpi;
}

const wchar_t FormFontFace[] = L"ＭＳ Ｐゴシック";

TFormFont CreateFormFont(int Dpi) {
  HDC Screen = GetDC(nullptr);
  HFONT Font = CreateFontW(MulDiv(-15, Dpi, 120), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, FormFontFace);
  HGDIOBJ Old = SelectObject(Screen, Font);
  TEXTMETRICW Metrics{};
  GetTextMetricsW(Screen, &Metrics);
  SelectObject(Screen, Old);
  ReleaseDC(nullptr, Screen);
  return {Font, Metrics.tmHeight > 0 ? int(Metrics.tmHeight) : 15};
}

HFONT CreatePointFont(const std::wstring &Face, int Points, int Dpi) {
  return CreateFontW(-MulDiv(Points, Dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, Face.c_str());
}

// ---- Texts --------------------------------------------------------------------------

std::wstring ResourceText(unsigned Id) {
  // With no buffer, LoadStringW hands out the resource's own text, which has no end mark.
  const wchar_t *Text = nullptr;
  const int Length =
      LoadStringW(GetModuleHandleW(nullptr), Id, reinterpret_cast<LPWSTR>(&Text), 0);
  return Length > 0 && Text ? std::wstring(Text, size_t(Length)) : std::wstring();
}

// ---- Pictures -----------------------------------------------------------------------

HBITMAP MakeBitmap(const TPicture &Picture, HDC Dc) {
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Picture.Width;
  Info.bmiHeader.biHeight = -Picture.Height;  // top-down
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void *Bits = nullptr;
  HBITMAP Bitmap = CreateDIBSection(Dc, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  if (!Bitmap) return nullptr;
  auto *Pixels = static_cast<uint32_t *>(Bits);  // a DIB's B, G, R, unused bytes
  for (int i = 0; i < Picture.Width * Picture.Height; i++)
    Pixels[i] = PicturePixel(Picture, i, TPixelOrder::Xrgb);
  return Bitmap;
}

HICON MakeIcon(const TPicture &Picture, const uint8_t *Mask) {
  HDC Screen = GetDC(nullptr);
  HBITMAP Color = MakeBitmap(Picture, Screen);
  ReleaseDC(nullptr, Screen);
  // A monochrome AND mask: 1 bits are transparent. Rows are padded to 16 bits.
  const int Stride = ((Picture.Width + 15) / 16) * 2;
  std::vector<uint8_t> Bits(size_t(Stride) * Picture.Height, 0);
  if (Mask)
    for (int y = 0; y < Picture.Height; y++)
      for (int x = 0; x < Picture.Width; x++)
        if (Mask[y * Picture.Width + x]) Bits[y * Stride + x / 8] |= uint8_t(0x80 >> (x % 8));
  HBITMAP MaskBitmap = CreateBitmap(Picture.Width, Picture.Height, 1, 1, Bits.data());
  ICONINFO Info{TRUE, 0, 0, MaskBitmap, Color};
  HICON Icon = CreateIconIndirect(&Info);
  DeleteObject(Color);
  DeleteObject(MaskBitmap);
  return Icon;
}
