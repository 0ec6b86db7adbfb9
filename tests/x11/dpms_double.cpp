// Stands in the X server's DPMS answers for the saver, which no X server here has:
// preloaded (LD_PRELOAD) into the saver, it answers XQueryExtension("DPMS"), DPMSCapable
// and DPMSInfo from the file named by TOLVANE_DPMS_ANSWER, read at each call: one word,
// "none" (no extension), "disabled" (DPMS off: the level is never applied), "on",
// "standby", "suspend" or "off". Every other call goes to Xlib.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/dpms.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Answer() {
  const char *Path = std::getenv("TOLVANE_DPMS_ANSWER");
  if (Path == nullptr) return "none";
  std::FILE *F = std::fopen(Path, "r");
  if (F == nullptr) return "none";
  char Word[32] = {};
  const int Got = std::fscanf(F, "%31s", Word);
  std::fclose(F);
  return Got == 1 ? Word : "none";
}

}  // namespace

extern "C" {

Bool XQueryExtension(Display *D, const char *Name, int *Opcode, int *Event, int *Error) {
  if (std::strcmp(Name, "DPMS") == 0) {
    if (Answer() == "none") return False;
    *Opcode = 200;
    *Event = *Error = 0;
    return True;
  }
  using TReal = Bool (*)(Display *, const char *, int *, int *, int *);
  static const auto Real = reinterpret_cast<TReal>(dlsym(RTLD_NEXT, "XQueryExtension"));
  return Real(D, Name, Opcode, Event, Error);
}

Bool DPMSCapable(Display *) { return Answer() != "none"; }

// Asked where there is no extension, it says the monitors are off: a saver that asks
// anyway rests, and its test sees it.
Status DPMSInfo(Display *, CARD16 *Level, BOOL *Enabled) {
  const std::string A = Answer();
  *Enabled = A != "disabled";
  *Level = A == "on"        ? DPMSModeOn
           : A == "standby" ? DPMSModeStandby
           : A == "suspend" ? DPMSModeSuspend
                            : DPMSModeOff;
  return True;
}
}
