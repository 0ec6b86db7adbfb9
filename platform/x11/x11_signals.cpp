#include "platform/x11/x11_signals.h"

#include <signal.h>

namespace {

const int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t StopRequested = 0;  // the signal that asked to stop, or 0
sigset_t WaitMask;  // the signal mask while waiting for a tick: the stop signals open

void OnStopSignal(int Signal) { StopRequested = Signal; }

}  // namespace

void InstallStopSignals() {
  struct sigaction Action {};
  Action.sa_handler = OnStopSignal;
  sigemptyset(&Action.sa_mask);
  sigset_t Stop;
  sigemptyset(&Stop);
  for (int Signal : StopSignals) {
    sigaction(Signal, &Action, nullptr);
    sigaddset(&Stop, Signal);
  }
  // A server that goes away makes writes fail with EPIPE, which Xlib reports.
  signal(SIGPIPE, SIG_IGN);
  sigprocmask(SIG_BLOCK, &Stop, &WaitMask);
  for (int Signal : StopSignals) sigdelset(&WaitMask, Signal);
}

int StopSignalTaken() { return StopRequested; }

int PollOpenToStopSignals(pollfd *Fds, nfds_t Count, const timespec *Timeout) {
  return ppoll(Fds, Count, Timeout, &WaitMask);
}

void DieOfStopSignal() {
  const int Signal = StopRequested;
  if (Signal == 0) return;
  signal(Signal, SIG_DFL);
  sigset_t Only;
  sigemptyset(&Only);
  sigaddset(&Only, Signal);
  raise(Signal);  // pending while blocked: taken, with its default action, on unblocking
  sigprocmask(SIG_UNBLOCK, &Only, nullptr);
}
