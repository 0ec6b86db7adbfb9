// The widgets the settings dialog is made of: thin wrappers over the system's label,
// check box, track bar and button controls. Each offers just what the form uses.
#pragma once

#include "platform/win32/forms.h"

// The base of the child controls: a system control with the form's font, placed in
// pixels already scaled to the screen.
class TControl {
 public:
  HWND Handle = nullptr;
  void Create(HWND Parent, const wchar_t *Class, const wchar_t *Text, DWORD Style, RECT Bounds,
              int Id, HFONT Font);
  void SetFocus() const { ::SetFocus(Handle); }
};

// A static text that takes the size of its text when the caption changes.
class TLabel : public TControl {
 public:
  void SetCaption(const std::wstring &Caption);
};

class TCheckBox : public TControl {
 public:
  bool Checked() const;
  // Setting it from code fires nothing.
  void SetChecked(bool Checked);
};

// A horizontal track bar. Position set from code is clamped into Min .. Max and fires
// nothing; the user's moves reach the form as WM_HSCROLL, after Position has changed.
class TTrackBar : public TControl {
 public:
  int32_t Min = 0, Max = 10;
  void Setup(int32_t Min, int32_t Max, int32_t PageSize, int32_t LineSize, int32_t Frequency);
  int32_t Position() const;
  void SetPosition(int32_t Value);
};

// A push button of a kind: OK (the default button, Enter) or Cancel (Esc), with its
// caption (from the string tables, in the user's language) and glyph. Its command id is
// IDOK or IDCANCEL, which dialog keys send.
class TBitBtn : public TControl {
 public:
  enum TKind { bkOK, bkCancel };
  ~TBitBtn();
  void Create(HWND Parent, TKind Kind, RECT Bounds, HFONT Font);

 private:
  HICON Glyph = nullptr;
};
