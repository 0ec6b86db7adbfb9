#include <gtest/gtest.h>
// After gtest: Xlib's macros come with the X11 support.
#include "tests/wayland/wayland_test_support.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/png_files.h"

namespace {

bool UserIds(uid_t &Uid, gid_t &Gid) {
  // The tests run their children from one thread: no reentrancy to fear.
  // cppcheck-suppress getpwnamCalled
  const passwd *P = getpwnam(WaylandTestUser);
  if (!P) return false;
  Uid = P->pw_uid;
  Gid = P->pw_gid;
  return true;
}

bool EnsureUser() {
  uid_t Uid;
  gid_t Gid;
  if (UserIds(Uid, Gid)) return true;
  const std::string Make = std::string("useradd -m ") + WaylandTestUser + " >/dev/null 2>&1";
  return std::system(Make.c_str()) == 0 && UserIds(Uid, Gid);
}

std::string UserDir(const std::string &Tag) {
  static int Counter = 0;
  char Template[256];
  std::snprintf(Template, sizeof Template, "/tmp/tolvane-wl-%s-%d-%d-XXXXXX", Tag.c_str(),
                int(getpid()), Counter++);
  if (!mkdtemp(Template)) return {};
  uid_t Uid;
  gid_t Gid;
  if (!UserIds(Uid, Gid) || chown(Template, Uid, Gid) != 0) return {};
  chmod(Template, 0700);
  return Template;
}

// The names in a directory; none when it cannot be read.
std::vector<std::string> Names(const std::string &Dir) {
  std::vector<std::string> List;
  std::error_code Error;
  for (const auto &E : std::filesystem::directory_iterator(Dir, Error))
    List.push_back(E.path().filename().string());
  return List;
}

// The socket the compositor made in its runtime directory, or empty.
std::string FindSocket(const std::string &Dir) {
  std::string Found;
  for (const std::string &Name : Names(Dir))
    if (Name.rfind("wayland-", 0) == 0 && Name.find(".lock") == std::string::npos) Found = Name;
  return Found;
}

// The sway IPC socket in the runtime directory, or empty.
std::string FindIpcSocket(const std::string &Dir) {
  std::string Found;
  for (const std::string &Name : Names(Dir))
    if (Name.rfind("sway-ipc.", 0) == 0) Found = Dir + "/" + Name;
  return Found;
}

}  // namespace

bool CanRunCompositors() { return geteuid() == 0; }

std::string MakeUserDir(const std::string &Tag) {
  if (!EnsureUser()) return {};
  return UserDir(Tag);
}

std::vector<std::string> TCompositor::AsUser(const std::vector<std::string> &Args) const {
  // setpriv execs the program itself: the process id a test holds is the program's.
  std::vector<std::string> Full{"setpriv",
                                std::string("--reuid=") + WaylandTestUser,
                                std::string("--regid=") + WaylandTestUser,
                                "--init-groups",
                                "env",
                                "-u",
                                "DISPLAY",
                                std::string("HOME=/home/") + WaylandTestUser,
                                "XDG_RUNTIME_DIR=" + FRuntimeDir,
                                "XDG_CONFIG_HOME=" + FRuntimeDir + "/config"};
  if (!FSocket.empty()) Full.push_back("WAYLAND_DISPLAY=" + FSocket);
  const std::string Ipc = FindIpcSocket(FRuntimeDir);
  if (!Ipc.empty()) Full.push_back("SWAYSOCK=" + Ipc);
  Full.insert(Full.end(), Args.begin(), Args.end());
  return Full;
}

bool TCompositor::Start(const std::vector<std::string> &Command,
                        const std::vector<std::string> &Env) {
  if (!EnsureUser()) {
    FError = std::string("cannot make the user ") + WaylandTestUser;
    return false;
  }
  FRuntimeDir = UserDir("run");
  if (FRuntimeDir.empty()) {
    FError = "cannot make a runtime directory";
    return false;
  }
  std::vector<std::string> Args = Env;
  Args.insert(Args.end(), Command.begin(), Command.end());
  FProcess = std::make_unique<TChild>(AsUser(Args));
  // The socket appears once it listens; a loaded machine may take seconds.
  if (!WaitFor([&] { return !FindSocket(FRuntimeDir).empty() || !FProcess->Running(); }, 30000) ||
      FindSocket(FRuntimeDir).empty()) {
    FError = "the compositor did not start: " + FProcess->Err();
    return false;
  }
  FSocket = FindSocket(FRuntimeDir);
  return true;
}

std::unique_ptr<TCompositor> TCompositor::Sway(int Outputs, const std::string &Config) {
  std::unique_ptr<TCompositor> C(new TCompositor);
  if (!EnsureUser()) {
    C->FError = "cannot make the test user";
    return C;
  }
  const std::string Dir = UserDir("conf");
  const std::string Path = Dir + "/sway.conf";
  // No XWayland: the tests need none, and parallel compositors would fight over :0.
  std::ofstream(Path) << "xwayland disable\n" << Config;
  uid_t Uid;
  gid_t Gid;
  if (UserIds(Uid, Gid)) {
    if (chown(Path.c_str(), Uid, Gid) != 0) {}
  }
  C->Start({"sway", "-c", Path},
           {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
            "WLR_HEADLESS_OUTPUTS=" + std::to_string(Outputs)});
  if (C->FError.empty()) {
    // Ready for IPC and the outputs configured once swaymsg answers with them.
    const bool Answered = WaitFor([&] {
      const TRun R = C->SwayMsg({"-t", "get_outputs", "-r"});
      return R.ExitStatus == 0 && R.Out.find("HEADLESS-1") != std::string::npos;
    }, 30000);
    if (!Answered) C->FError = "sway does not answer swaymsg";
  }
  return C;
}

std::unique_ptr<TCompositor> TCompositor::Cage(const std::vector<std::string> &Program) {
  std::unique_ptr<TCompositor> C(new TCompositor);
  std::vector<std::string> Command{"cage", "--"};
  Command.insert(Command.end(), Program.begin(), Program.end());
  C->Start(Command, {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                     "WLR_HEADLESS_OUTPUTS=1"});
  return C;
}

TCompositor::~TCompositor() {
  if (FProcess && FProcess->Running()) {
    kill(FProcess->Pid(), SIGTERM);
    if (!FProcess->Wait(10000)) {}  // killed after that
  }
  FProcess.reset();
  if (!FRuntimeDir.empty()) std::system(("rm -rf '" + FRuntimeDir + "'").c_str());
}

TRun TCompositor::SwayMsg(const std::vector<std::string> &Args) const {
  std::vector<std::string> Command{"swaymsg"};
  Command.insert(Command.end(), Args.begin(), Args.end());
  return RunProgram(AsUser(Command), {}, 20000);
}

TPixels TCompositor::Screenshot(const std::string &Output) const {
  const std::string Dir = UserDir("shot");
  const std::string Path = Dir + "/shot.png";
  TPixels P;
  const TRun R = RunProgram(AsUser({"grim", "-o", Output, Path}), {}, 20000);
  if (R.Ended && R.ExitStatus == 0) {
    int32_t W = 0, H = 0;
    png_uint_32 Format = 0;
    P.Rgb = ReadPng(Path, W, H, Format);
    P.Width = W;
    P.Height = H;
  }
  std::system(("rm -rf '" + Dir + "'").c_str());
  return P;
}

bool TCompositor::TypeKey() const {
  const TRun R = RunProgram(AsUser({"wtype", "-s", "500", "a"}), {}, 20000);
  return R.Ended && R.ExitStatus == 0;
}
