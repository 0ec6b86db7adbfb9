// The settings dialog: a check box for the launcher markers, a track bar for the enemy
// limit with a label that follows it, OK and Cancel.
#include "platform/win32/opt_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "display/pictures.h"
#include "platform/win32/settings_win32.h"
#include "platform/win32/texts.h"
#include "settings/settings.h"
#include "ui/scaled_canvas.h"

TOptDialog *OptDialog = nullptr;

TOptDialog::TOptDialog() : Caption(ResourceText(IDS_CAPTION)), LimitText(ResourceText(IDS_LIMIT)) {
  // The Japanese texts keep the layout they were designed with, in the forms' font; the
  // other languages' tables name the system's dialog font, laid out to their texts.
  const std::wstring Face = ResourceText(IDS_FONT);
  const TLayout Layout = Face == FormFontFace
                             ? DesignedLayout()
                             : MeasuredLayout(Face.empty() ? L"MS Shell Dlg 2" : Face);

  RECT Frame{0, 0, Layout.Width, Layout.Height};
  AdjustWindowRectEx(&Frame, Style, FALSE, ExStyle);
  CreateHandle(Frame.right - Frame.left, Frame.bottom - Frame.top);

  // Made in tab order: the check box, the track bar, OK, Cancel.
  chkBaseVisible.Create(Handle, WC_BUTTONW, ResourceText(IDS_MARKERS).c_str(),
                        BS_AUTOCHECKBOX | WS_TABSTOP, Layout.chkBaseVisible, 0, Font);
  trcMisailNum.Create(Handle, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_TOP | TBS_AUTOTICKS | WS_TABSTOP,
                      Layout.trcMisailNum, 0, Font);
  btnOK.Create(Handle, TBitBtn::bkOK, Layout.btnOK, Font);
  btnCancel.Create(Handle, TBitBtn::bkCancel, Layout.btnCancel, Font);
  Label1.Create(Handle, WC_STATICW, L"", SS_LEFT, Layout.Label1, 0, Font);
  Image1.Create(Handle, WC_STATICW, L"", SS_ICON, Layout.Image1, 0, Font);
  Label3.Create(Handle, WC_STATICW, L"", SS_LEFT, Layout.Label3, 0, Font);
  lblMisailNum.Create(Handle, WC_STATICW, L"", SS_LEFT, Layout.lblMisailNum, 0, Font);
  Label1.SetCaption(ResourceText(IDS_TITLE));
  Label3.SetCaption(ResourceText(IDS_SUBTITLE));
  lblMisailNum.SetCaption(ResourceText(IDS_LIMIT_NAME));

  // Page Up and Down move 50, the arrows 1; a tick every 10.
  trcMisailNum.Setup(MinMisailNum, MaxMisailNum, 50, 1, 10);
  trcMisailNum.SetPosition(DefaultMisailNum);
  chkBaseVisible.SetChecked(DefaultBaseVisible != 0);

  // The icon's 32 x 32 pixels, each a block of IconScale.
  const int Size = 32 * Layout.IconScale;
  Icon = MakeIcon(Layout.IconScale == 1 ? Icon32Picture
                                        : ScaledPicture(Icon32Picture, Layout.IconScale, IconPixels));
  SendMessageW(Image1.Handle, STM_SETICON, reinterpret_cast<WPARAM>(Icon), 0);
  SetWindowPos(Image1.Handle, nullptr, 0, 0, Size, Size, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(Handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon));
}

TOptDialog::~TOptDialog() {
  if (Handle) DestroyWindow(Handle);
  Handle = nullptr;
  DestroyIcon(Icon);
  DeleteObject(Font);
}

TPicture TOptDialog::ScaledPicture(const TPicture &Picture, int Scale,
                                   std::vector<uint8_t> &Pixels) {
  const int Width = Picture.Width * Scale, Height = Picture.Height * Scale;
  Pixels.resize(size_t(Width) * size_t(Height));
  for (int y = 0; y < Height; y++)
    for (int x = 0; x < Width; x++)
      Pixels[size_t(y) * size_t(Width) + size_t(x)] =
          Picture.Pixels[(y / Scale) * Picture.Width + x / Scale];
  return {Width, Height, Pixels.data()};
}

TOptDialog::TLayout TOptDialog::DesignedLayout() {
  // Laid out at 120 pixels per inch with a text height of 15: the font follows the
  // screen's density, then every place and size follows the font's new text height.
  const TFormFont FormFont = CreateFormFont();
  Font = FormFont.Font;
  const int TextHeight = FormFont.TextHeight;
  auto Scale = [TextHeight](int Value) { return ScaleToText(Value, TextHeight); };
  auto Bounds = [Scale](int Left, int Top, int Width, int Height) {
    return RECT{Scale(Left), Scale(Top), Scale(Left + Width), Scale(Top + Height)};
  };
  return {Scale(393),
          Scale(214),
          Bounds(59, 14, 202, 15),
          Bounds(8, 8, 32, 32),
          Bounds(73, 44, 286, 15),
          Bounds(24, 128, 75, 15),
          Bounds(24, 80, 137, 17),
          Bounds(24, 152, 201, 41),
          Bounds(296, 112, 81, 33),
          Bounds(296, 160, 81, 33),
          1};
}

TOptDialog::TLayout TOptDialog::MeasuredLayout(const std::wstring &Face) {
  const int Dpi = ScreenDpi();
  Font = CreatePointFont(Face, 8, Dpi);
  HDC Dc = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(Dc, Font);
  auto TextWidth = [Dc](const std::wstring &Text) {
    SIZE Size{0, 0};
    GetTextExtentPoint32W(Dc, Text.c_str(), int(Text.size()), &Size);
    return int(Size.cx);
  };
  TEXTMETRICW Metrics{};
  GetTextMetricsW(Dc, &Metrics);
  // Dialog units as the system's dialog manager reckons them from the font: a quarter of
  // its average character width across, an eighth of its height down.
  const int BaseX =
      std::max(1, (TextWidth(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2);
  const int LineHeight = std::max(1, int(Metrics.tmHeight));
  auto X = [BaseX](int Units) { return MulDiv(Units, BaseX, 4); };
  auto Y = [LineHeight](int Units) { return MulDiv(Units, LineHeight, 8); };
  auto Place = [](int Left, int Top, int Width, int Height) {
    return RECT{Left, Top, Left + Width, Top + Height};
  };

  // The icon and two lines beside it; below, the check box, the limit's label and track
  // bar on the left and the buttons on the right, as in the designed layout.
  TLayout L{};
  L.IconScale = PixelScaleForDpi(Dpi);
  const int IconSize = 32 * L.IconScale;
  const int Left = X(7), Top = Y(7);
  L.Image1 = Place(Left, Top, IconSize, IconSize);
  const int TextLeft = Left + IconSize + X(7);
  L.Label1 = Place(TextLeft, Top + Y(2), TextWidth(ResourceText(IDS_TITLE)), LineHeight);
  L.Label3 = Place(TextLeft, L.Label1.bottom + Y(3), TextWidth(ResourceText(IDS_SUBTITLE)),
                   LineHeight);
  const int RowsTop = std::max(L.Image1.bottom, L.Label3.bottom) + Y(10);
  // The box and its gap take about 12 units before the text; 2 to spare.
  L.chkBaseVisible = Place(Left, RowsTop, X(14) + TextWidth(ResourceText(IDS_MARKERS)), Y(10));
  // Room for the widest number the track bar gives.
  L.lblMisailNum = Place(Left, L.chkBaseVisible.bottom + Y(8),
                         TextWidth(LimitText + std::to_wstring(MaxMisailNum)), LineHeight);
  L.trcMisailNum = Place(Left, L.lblMisailNum.bottom + Y(3), X(120), Y(22));
  const LONG ControlsRight =
      std::max({L.chkBaseVisible.right, L.lblMisailNum.right, L.trcMisailNum.right});
  // A button holds its 16-pixel glyph beside the text, with its edges and gaps.
  const int ButtonWidth = std::max({X(50), TextWidth(ResourceText(IDS_OK)) + 16 + X(12),
                                    TextWidth(ResourceText(IDS_CANCEL)) + 16 + X(12)});
  const int ButtonHeight = std::max(Y(14), 16 + Y(6));
  L.btnOK = Place(ControlsRight + X(14), RowsTop, ButtonWidth, ButtonHeight);
  L.btnCancel = Place(L.btnOK.left, L.btnOK.bottom + Y(4), ButtonWidth, ButtonHeight);
  SelectObject(Dc, Old);

  // The title bar holds the caption, in its own font, beside the icon and the close box.
  NONCLIENTMETRICSW NonClient{};
  NonClient.cbSize = sizeof NonClient;
  int CaptionWidth = 0;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof NonClient, &NonClient, 0)) {
    HFONT CaptionFont = CreateFontIndirectW(&NonClient.lfCaptionFont);
    Old = SelectObject(Dc, CaptionFont);
    CaptionWidth = TextWidth(Caption) + GetSystemMetrics(SM_CXSMICON) +
                   2 * NonClient.iCaptionWidth + X(12);
    SelectObject(Dc, Old);
    DeleteObject(CaptionFont);
  }
  ReleaseDC(nullptr, Dc);

  L.Width = std::max<int>(
      std::max({L.btnOK.right, L.Label1.right, L.Label3.right}) + Left, CaptionWidth);
  L.Height = std::max(L.trcMisailNum.bottom, L.btnCancel.bottom) + Top;
  return L;
}

void TOptDialog::CreateParams(TCreateParams &P) {
  P.Style = Style;
  P.ExStyle = ExStyle;
  P.Caption = Caption.c_str();
  // Centred on the screen, never above or left of its corner.
  P.X = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - P.Width) / 2);
  P.Y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - P.Height) / 2);
}

void TOptDialog::DoShow() { FormShow(this); }

void TOptDialog::FormShow(TObject *) {
  LoadSettings();
  chkBaseVisible.SetChecked(BaseVisible != 0);
  trcMisailNum.SetPosition(MisailNum);  // clamps to MinMisailNum .. MaxMisailNum
  lblMisailNum.SetCaption(LimitText + std::to_wstring(MisailNum));
}

void TOptDialog::trcMisailNumChange(TObject *) {
  lblMisailNum.SetCaption(LimitText + std::to_wstring(trcMisailNum.Position()));
}

void TOptDialog::btnOKClick(TObject *) {
  BaseVisible = chkBaseVisible.Checked() ? 1 : 0;
  MisailNum = trcMisailNum.Position();
  // Settings lost without a word would be a fault: say so when neither the system nor
  // the per-user file could be written. The dialog closes all the same.
  if (!SaveSettingsAnywhere())
    MessageBoxW(Handle, ResourceText(IDS_NOT_SAVED).c_str(), Application->Title.c_str(),
                MB_ICONERROR | MB_OK);
  Close();
}

void TOptDialog::btnCancelClick(TObject *) { Close(); }

LRESULT TOptDialog::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        if (LOWORD(wParam) == IDOK) btnOKClick(this);
        if (LOWORD(wParam) == IDCANCEL) btnCancelClick(this);
      }
      return 0;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == trcMisailNum.Handle) trcMisailNumChange(this);
      return 0;
    case WM_ERASEBKGND: {
      RECT Client;
      GetClientRect(Handle, &Client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &Client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_ACTIVATE:
      // The form names no active control: each activation focuses the first in the tab
      // order, however it came about.
      if (LOWORD(wParam) == WA_INACTIVE) break;
      chkBaseVisible.SetFocus();
      return 0;
    case WM_DESTROY:
      Handle = nullptr;
      return 0;
  }
  return TWinForm::WndProc(Msg, wParam, lParam);
}
