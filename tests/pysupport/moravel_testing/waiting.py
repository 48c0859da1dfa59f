"""Bounded waits on a condition: a test never sleeps to decide a result."""

import time

DEFAULT_TIMEOUT = 10.0


def wait_for(what, predicate, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Polls predicate until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def wait_until(predicate, timeout, interval=0.05):
    """Polls predicate until it returns something true, for at most timeout
    seconds, and returns its last value: for a check that then says itself
    what is wrong."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def retried(check, timeout, interval=0.1):
    """Runs check until it passes (raises no AssertionError), for at most
    timeout seconds; returns its result, or raises its last failure."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return check()
        except AssertionError:
            if time.monotonic() > deadline:
                raise
        time.sleep(interval)


def wait_steady(what, probe, gap, timeout=DEFAULT_TIMEOUT):
    """The probe's value once it is something and two looks gap seconds
    apart agree (a window that a window manager still moves, a picture
    still being painted)."""
    last = [None]

    def same():
        value = probe()
        steady = value is not None and value == last[0]
        last[0] = value
        return value if steady else None

    return wait_for(what, same, timeout=timeout, interval=gap)
