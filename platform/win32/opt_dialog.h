// The settings dialog's Win32 form.
#pragma once

#include "platform/win32/controls.h"

#include <string>
#include <vector>

class TOptDialog : public TWinForm {
 public:
  TOptDialog();
  ~TOptDialog() override;

  TLabel Label1;
  TControl Image1;
  TLabel Label3;
  TCheckBox chkBaseVisible;
  TTrackBar trcMisailNum;
  TLabel lblMisailNum;
  TBitBtn btnOK, btnCancel;

  void trcMisailNumChange(TObject *Sender);
  void FormShow(TObject *Sender);
  void btnOKClick(TObject *Sender);
  void btnCancelClick(TObject *Sender);

  void CreateParams(TCreateParams &Params) override;
  bool IsDialog() const override { return true; }

 protected:
  LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;
  void DoShow() override;

 private:
  static constexpr DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  static constexpr DWORD ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  HFONT Font = nullptr;
  HICON Icon = nullptr;
  std::vector<uint8_t> IconPixels;  // the icon's picture, where it is enlarged
  // The texts of the user's language.
  std::wstring Caption, LimitText;

  // Where the controls go, in pixels of this screen, and the client area's size.
  struct TLayout {
    int Width, Height;
    RECT Label1, Image1, Label3, lblMisailNum, chkBaseVisible, trcMisailNum, btnOK, btnCancel;
    int IconScale;  // the icon's pixels are blocks of this size
  };
  // As designed at 120 pixels per inch for the forms' font, scaled to this screen.
  TLayout DesignedLayout();
  // For another font: its dialog units, with each text given the room it takes.
  TLayout MeasuredLayout(const std::wstring &Face);
  // Picture with each pixel a Scale x Scale block, kept in Pixels.
  static TPicture ScaledPicture(const TPicture &Picture, int Scale, std::vector<uint8_t> &Pixels);
};

extern TOptDialog *OptDialog;
