"""What the Wine suites share under pytest, beyond its own report and exit status: each
test starts from its suite's clean slate (the suite's clean_slate fixture) with the
pointer at rest, and ends with every process it started killed; a failed test leaves a
screenshot. -k also finds a test by the words of its title (its docstring), and the
figures tests measure (record_property("info", ...)) close the report."""

import signal

import pytest

from wine_driver import SHOTS, START, Shot, kill_started, pointer


def title(item):
    text = " ".join((item.function.__doc__ or item.name).split())
    callspec = getattr(item, "callspec", None)
    return f"{text}: {callspec.id}" if callspec else text


def pytest_collection_modifyitems(items):
    for item in items:
        item.extra_keyword_matches.add(title(item))


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    setattr(item, "report_" + report.when, report)


@pytest.fixture(autouse=True)
def each_test(request, clean_slate):
    pointer(*START)
    yield
    report = getattr(request.node, "report_call", None)
    if report is not None and report.failed and SHOTS:
        try:
            Shot("fail-" + "".join(c if c.isalnum() else "-" for c in title(request.node))[:60])
        except Exception:  # the failure is reported all the same
            pass
    kill_started()


def pytest_terminal_summary(terminalreporter):
    measured = [(report.nodeid, value) for report in terminalreporter.stats.get("passed", [])
                for name, value in report.user_properties if name == "info"]
    if measured:
        terminalreporter.section("measured")
        for nodeid, value in measured:
            terminalreporter.line(f"{nodeid}: {value}")


def stop(signum, frame):
    # timeout(1) signals the runner and then its whole group, the runner again: the
    # clean-up the first one starts must not be cut short by the second.
    signal.signal(signum, signal.SIG_IGN)
    raise KeyboardInterrupt(f"stopped by signal {signum}")


def pytest_configure(config):
    # A runner killed by the shell script still ends the processes of the running test.
    signal.signal(signal.SIGTERM, stop)
