#!/usr/bin/python3
"""with-leftovers-ended.py <command...>: runs the command and, when it ends, ends every process
it left running and names them.

A test's child outlives the test when the test ends first: a child forked to look something up,
a server started in the background, or a forked child that hangs before it can exec. It would
keep running after the tests, and a spinning one slows every later timing test. This script
makes itself the child subreaper of the command's processes, so that every orphan among them
becomes its child instead of init's, whatever sessions or process groups they made. When the
command ends, with any status, or when this script is interrupted or the script that started it
ends, it ends whatever remains below it: SIGTERM first, SIGKILL for what stays. It ends with the
command's status, or with the signal that interrupted it.
"""

import ctypes
import os
import signal
import sys
import time

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
STOPS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# How long what remains has to end by itself (an X server that xvfb-run told to stop without
# waiting for it), then on SIGTERM, then on SIGKILL.
SETTLE_SECONDS = 1.0
TERM_SECONDS = 2.0
KILL_SECONDS = 10.0
NAME = os.path.basename(sys.argv[0])


class Interrupted(Exception):
    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def interrupt(signum, _frame):
    # Later signals change nothing: the first one already ends the run.
    for stop in STOPS:
        signal.signal(stop, signal.SIG_IGN)
    raise Interrupted(signum)


def prctl(option, value):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(option, value, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), f"prctl({option})")


def process_table():
    """Maps each process's id to its parent's id and whether it is a zombie."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name in parentheses may itself hold spaces and parentheses.
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        table[int(entry)] = (int(fields[1]), fields[0] == "Z")
    return table


def living_descendants():
    table = process_table()
    children = {}
    for pid, (parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found, pending = [], list(children.get(os.getpid(), []))
    while pending:
        pid = pending.pop()
        if not table[pid][1]:
            found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def describe(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            words = cmdline.read().rstrip(b"\0").split(b"\0")
        text = " ".join(word.decode(errors="replace") for word in words)
    except OSError:
        text = ""
    return f"{pid} {text[:300] or '?'}"


def reap_children():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def settle():
    """Waits a moment for the processes below this one to end by themselves; returns whether
    any remain."""
    deadline = time.monotonic() + SETTLE_SECONDS
    while True:
        reap_children()
        if not living_descendants():
            return False
        if time.monotonic() >= deadline:
            return True
        time.sleep(0.05)


def end_all_below():
    """Ends every process below this one. Returns the descriptions of those it had to end and
    of those that did not end even on SIGKILL."""
    if not settle():
        return [], []
    ended = {}
    started = time.monotonic()
    while True:
        reap_children()
        remaining = living_descendants()
        waited = time.monotonic() - started
        if not remaining or waited >= TERM_SECONDS + KILL_SECONDS:
            return list(ended.values()), [describe(pid) for pid in remaining]
        late = waited >= TERM_SECONDS
        for pid in remaining:
            if pid not in ended or late:
                ended.setdefault(pid, describe(pid))
                try:
                    os.kill(pid, signal.SIGKILL if late else signal.SIGTERM)
                except ProcessLookupError:
                    pass
        time.sleep(0.05)


def run(command):
    """Runs the command and waits for it, collecting the orphans that end meanwhile. Returns
    its wait status."""
    # Held back over the fork, so that the child never runs this script's handler.
    signal.pthread_sigmask(signal.SIG_BLOCK, STOPS)
    command_pid = os.fork()
    if command_pid == 0:
        for stop in STOPS:
            signal.signal(stop, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, STOPS)
        try:
            os.execvp(command[0], command)
        except OSError as error:
            print(f"{NAME}: {command[0]}: {error.strerror}", file=sys.stderr)
        os._exit(127)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, STOPS)
    while True:
        pid, status = os.waitpid(-1, 0)
        if pid == command_pid:
            return status


def report(what, descriptions):
    if descriptions:
        print(f"{NAME}: {what}:", *(f"  {d}" for d in descriptions), sep="\n", file=sys.stderr)


def main():
    command = sys.argv[1:]
    if not command:
        print(f"usage: {NAME} <command...>", file=sys.stderr)
        return 2
    parent = os.getppid()
    prctl(PR_SET_CHILD_SUBREAPER, 1)
    # When the script that started this one ends, killed or gone without waiting, this run ends
    # too, with everything below it.
    prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    for stop in STOPS:
        signal.signal(stop, interrupt)
    interrupted = None
    try:
        if os.getppid() != parent:
            raise Interrupted(signal.SIGTERM)
        status = run(command)
    except Interrupted as interruption:
        interrupted = interruption.signum
    for stop in STOPS:
        signal.signal(stop, signal.SIG_IGN)
    ended, unended = end_all_below()
    name = " ".join(command)
    if interrupted is None:
        report(f"ended {len(ended)} process(es) that {name} left running", ended)
    else:
        report(f"interrupted, ended {len(ended)} process(es) of {name}", ended)
    report(f"{len(unended)} process(es) did not end even on SIGKILL", unended)
    sys.stderr.flush()
    if interrupted is not None:
        # Ending on the same signal lets the calling shell see the interruption and stop.
        signal.signal(interrupted, signal.SIG_DFL)
        os.kill(os.getpid(), interrupted)
        return 128 + interrupted
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
