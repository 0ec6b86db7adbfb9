#include "platform/x11/x11_signals.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

const int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t StopRequested = 0;  // the signal that asked to stop, or 0
sigset_t StopSet;                         // the stop signals
sigset_t WaitMask;  // the signal mask while waiting for a tick: the stop signals open
timer_t Deadline;
bool HaveDeadline = false;

// Ends the process by Signal's default action, from anywhere, a handler included.
void DieOf(int Signal) {
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigaction(Signal, &Default, nullptr);
  sigset_t Only;
  sigemptyset(&Only);
  sigaddset(&Only, Signal);
  raise(Signal);  // pending while blocked: taken on unblocking
  sigprocmask(SIG_UNBLOCK, &Only, nullptr);
}

void OnStopSignal(int Signal) {
  if (StopRequested != 0) return;
  StopRequested = Signal;
  // The loop sees the request at its next wait; should it never get there (a server that
  // does not answer holds it in Xlib), the deadline ends the process all the same.
  if (HaveDeadline) {
    itimerspec Once{};
    Once.it_value.tv_nsec = StopDeadlineNanoseconds;
    timer_settime(Deadline, 0, &Once, nullptr);
  } else {
    alarm(1);
  }
}

void OnDeadline(int) { DieOf(StopRequested != 0 ? int(StopRequested) : SIGTERM); }

}  // namespace

void InstallStopSignals() {
  struct sigaction Action {};
  sigemptyset(&Action.sa_mask);
  Action.sa_handler = OnDeadline;
  sigaction(SIGALRM, &Action, nullptr);
  sigevent Event{};
  Event.sigev_notify = SIGEV_SIGNAL;
  Event.sigev_signo = SIGALRM;
  HaveDeadline = timer_create(CLOCK_MONOTONIC, &Event, &Deadline) == 0;

  // Interrupted reads and writes go on: the handler only takes note.
  Action.sa_handler = OnStopSignal;
  Action.sa_flags = SA_RESTART;
  sigemptyset(&StopSet);
  for (int Signal : StopSignals) {
    sigaction(Signal, &Action, nullptr);
    sigaddset(&StopSet, Signal);
  }
  // A server that goes away makes writes fail with EPIPE, which Xlib reports.
  signal(SIGPIPE, SIG_IGN);
  sigprocmask(SIG_UNBLOCK, &StopSet, &WaitMask);
  for (int Signal : StopSignals) sigdelset(&WaitMask, Signal);
}

int StopSignalTaken() { return StopRequested; }

int PollOpenToStopSignals(pollfd *Fds, nfds_t Count, const timespec *Timeout) {
  // Held from the check to the wait, so that a signal in between still ends the wait.
  sigset_t Open;
  sigprocmask(SIG_BLOCK, &StopSet, &Open);
  const int Result = StopRequested != 0 ? -1 : ppoll(Fds, Count, Timeout, &WaitMask);
  sigprocmask(SIG_SETMASK, &Open, nullptr);
  return Result;
}

void DieOfStopSignal() {
  if (StopRequested != 0) DieOf(StopRequested);
}
