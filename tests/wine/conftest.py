"""What the Wine suites share under pytest. Each test starts from its suite's clean slate
(the suite's clean_slate fixture) with the pointer at rest, and ends with every process it
started killed; a failed test leaves a screenshot. The report is a line per test, "PASS
title (seconds)" or "FAIL title: why", and "N passed, M failed" last, each line also
appended to TOLVANE_LOG; the shell scripts read that last line. A test's title is its
docstring, followed by its case's id for a table of cases."""

import signal

import pytest

from wine_driver import LOG, SHOTS, START, Failure, Shot, kill_started, pointer


def title(item):
    text = " ".join((item.function.__doc__ or item.name).split())
    callspec = getattr(item, "callspec", None)
    return f"{text}: {callspec.id}" if callspec else text


def why(excinfo, item):
    """The failure in a line: a check's own message, with the test's line that made it;
    any other exception by its type."""
    error = excinfo.value
    if not isinstance(error, Failure):
        return f"{type(error).__name__}: {error}"
    here = [e for e in excinfo.traceback if str(e.path) == str(item.path)]
    return f"{error} ({item.path.name}:{here[-1].lineno + 1})" if here else str(error)


def pytest_collection_modifyitems(items):
    # -k then finds a test by the words of its title too.
    for item in items:
        item.extra_keyword_matches.add(title(item))


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    report.title = title(item)
    if call.excinfo is not None:
        report.why = why(call.excinfo, item)
        # A broken helper (not a check) also shows where it broke.
        report.trace = "" if isinstance(call.excinfo.value, Failure) else report.longreprtext
    setattr(item, "report_" + report.when, report)


@pytest.fixture(autouse=True)
def each_test(request, clean_slate):
    pointer(*START)
    yield
    report = getattr(request.node, "report_call", None)
    if report is not None and report.failed and SHOTS:
        try:
            Shot("fail-" + "".join(c if c.isalnum() else "-" for c in report.title)[:60])
        except Exception:  # the failure is reported all the same
            pass
    kill_started()


class Report:
    def __init__(self):
        self.passed = self.failed = 0
        self.setup_time = {}
        self.interrupted = False

    @staticmethod
    def say(line):
        print(line, flush=True)
        if LOG:
            with open(LOG, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def fail(self, what, report):
        self.failed += 1
        self.say(f"FAIL {what}: {getattr(report, 'why', None) or report.longreprtext}")
        for line in getattr(report, "trace", "").splitlines():
            self.say("    " + line)

    def pytest_collectreport(self, report):
        if report.failed:
            self.fail(f"collecting {report.nodeid}", report)

    def pytest_runtest_logreport(self, report):
        if report.when == "setup":
            self.setup_time[report.nodeid] = report.duration
            if report.failed:
                self.fail(report.title, report)
        elif report.when == "call":
            for name, value in report.user_properties:
                if name == "info":
                    self.say(f"INFO {value}")
            if report.passed:
                self.passed += 1
                seconds = self.setup_time.get(report.nodeid, 0) + report.duration
                self.say(f"PASS {report.title} ({seconds:.1f} s)")
            else:
                self.fail(report.title, report)
        elif report.failed:
            self.fail(f"clean-up after {report.title}", report)

    def pytest_keyboard_interrupt(self):
        self.interrupted = True  # the shell script reports the interruption

    @pytest.hookimpl(trylast=True)
    def pytest_sessionfinish(self):
        if not self.interrupted:
            self.say(f"{self.passed} passed, {self.failed} failed")


def stop(signum, frame):
    # timeout(1) signals the runner and then its whole group, the runner again: the
    # clean-up the first one starts must not be cut short by the second.
    signal.signal(signum, signal.SIG_IGN)
    raise KeyboardInterrupt(f"stopped by signal {signum}")


def pytest_configure(config):
    # A runner killed by the shell script still ends the processes of the running test.
    signal.signal(signal.SIGTERM, stop)
    config.pluginmanager.register(Report(), "wine_report")
