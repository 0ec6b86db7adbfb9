// The stop signals, SIGTERM, SIGINT and SIGHUP: blocked but while the saver waits for
// its next tick, so that one ends the run between ticks, cleanly; after the clean-up the
// process dies of it, as XScreenSaver expects of its savers.
#pragma once

#include <poll.h>
#include <time.h>

// Blocks the stop signals and installs their handlers; ignores SIGPIPE. Call before
// anything else.
void InstallStopSignals();

// The stop signal taken, or 0.
int StopSignalTaken();

// ppoll with the stop signals open: the one place they are taken, which ends the wait
// with EINTR.
int PollOpenToStopSignals(pollfd *Fds, nfds_t Count, const timespec *Timeout);

// After the clean-up, ends the process by the stop signal that ended the run, with the
// signal's default action. Returns if there was none.
void DieOfStopSignal();
