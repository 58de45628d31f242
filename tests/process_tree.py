"""The processes below a process, read from /proc, for the tests that kill
a program and check that nothing it started is left running."""

import os
import time


def _parents():
    """{pid: parent pid} of every process that can be read now."""
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name, "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name, in parentheses, may hold spaces and brackets.
        fields = stat[stat.rindex(b")") + 2:].split()
        if fields[0] != b"Z":  # a zombie has ended already
            parents[int(name)] = int(fields[1])
    return parents


def children(pid):
    """The pids of the living processes whose parent is `pid`."""
    return {c for c, p in _parents().items() if p == pid}


def descendants(pid):
    """The pids of every living process below `pid`."""
    parents = _parents()
    found, todo = set(), [pid]
    while todo:
        p = todo.pop()
        for child, parent in parents.items():
            if parent == p and child not in found:
                found.add(child)
                todo.append(child)
    return found


def alive(pids):
    """The pids of `pids` still running (zombies not counted)."""
    return set(pids) & set(_parents())


def wait_until(predicate, seconds):
    """Polls `predicate` until it is true or `seconds` have passed; returns
    its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)
