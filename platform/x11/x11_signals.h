// The stop signals, SIGTERM, SIGINT and SIGHUP. Taking one only records it: the saver's
// loop sees it at its next wait, cleans up and saves, then the process dies of it, as
// XScreenSaver expects of its savers. Should the clean-up not be over within
// StopDeadlineNanoseconds (an X server that stopped answering keeps Xlib waiting), the
// process dies of the signal there and then, without saving.
#pragma once

#include <poll.h>
#include <time.h>

constexpr long StopDeadlineNanoseconds = 500 * 1000 * 1000;

// Installs the stop signals' handlers and the deadline's (SIGALRM); ignores SIGPIPE.
// Call before anything else.
void InstallStopSignals();

// The stop signal taken, or 0.
int StopSignalTaken();

// ppoll that a stop signal ends: at once when one was taken already, else with EINTR
// when one comes while it waits.
int PollOpenToStopSignals(pollfd *Fds, nfds_t Count, const timespec *Timeout);

// After the clean-up, ends the process by the stop signal that ended the run, with the
// signal's default action. Returns if there was none.
void DieOfStopSignal();
