// What the Wayland tests share: a headless compositor of their own (sway, or cage for a
// compositor without layer-shell), run with the programs under test as an unprivileged
// user (sway and cage refuse root), and screenshots of its outputs.
// Include it after <gtest/gtest.h>.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/x11/x11_test_support.h"  // TChild, RunProgram, WaitFor, TPixels, MarkerAt

// The user the compositors and the programs under test run as; made when missing.
constexpr const char *WaylandTestUser = "waytest";

// Whether this process can run the compositors (root, to become the test user).
bool CanRunCompositors();

class TCompositor {
 public:
  // sway, headless with Outputs outputs, with Config as its configuration.
  static std::unique_ptr<TCompositor> Sway(int Outputs, const std::string &Config);
  // cage, headless with one output, showing Program until it ends.
  static std::unique_ptr<TCompositor> Cage(const std::vector<std::string> &Program);
  ~TCompositor();

  // Empty when it runs; else why not.
  const std::string &Error() const { return FError; }
  TChild &Process() { return *FProcess; }
  // Its socket's absolute path (a WAYLAND_DISPLAY that needs no XDG_RUNTIME_DIR).
  std::string Socket() const { return FRuntimeDir + "/" + FSocket; }
  const std::string &RuntimeDir() const { return FRuntimeDir; }
  // Args run as the test user in the compositor's session.
  std::vector<std::string> AsUser(const std::vector<std::string> &Args) const;
  // swaymsg with these arguments; its standard output.
  TRun SwayMsg(const std::vector<std::string> &Args) const;
  // The output's device pixels (grim -o Output); empty when they cannot be had.
  TPixels Screenshot(const std::string &Output) const;
  // A key typed through a virtual keyboard (wtype), after a pause that lets the clients
  // bind the new keyboard first.
  bool TypeKey() const;

 private:
  TCompositor() = default;
  bool Start(const std::vector<std::string> &Command, const std::vector<std::string> &Env);
  std::string FRuntimeDir;
  std::string FSocket;
  std::string FError;
  std::unique_ptr<TChild> FProcess;
};

// A directory the test user may write in.
std::string MakeUserDir(const std::string &Tag);
