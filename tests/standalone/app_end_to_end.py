#!/usr/bin/python3
"""Tessaro driven as a user drives it, through real X input: start it with a project, start it
again with another one (the second start hands its file over and ends), edit and save."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

APP = os.path.abspath(sys.argv[1])
SONGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "gui", "songs")
# Starting a sanitized build under a loaded machine is slow.
START_TIMEOUT = 120


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def wait_for(what, check, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def xdotool(*arguments):
    result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=30)
    return result.stdout.split() if result.returncode == 0 else []


def window_named(title):
    found = xdotool("search", "--onlyvisible", "--name", "^" + title.replace("(", "\\(").replace(")", "\\)")
                    .replace("*", "\\*") + "$")
    return int(found[0]) if found else None


def wait_for_title(title, timeout=START_TIMEOUT):
    return wait_for('a window titled "%s"' % title, lambda: window_named(title), timeout)


def click_logo(window):
    """A click on the toolbar's logo, which does nothing but take the keyboard's focus."""
    xdotool("mousemove", "--window", str(window), "60", "60", "click", "1")
    time.sleep(0.3)


def press(window, *keys):
    xdotool("windowfocus", "--sync", str(window))
    for key in keys:
        xdotool("key", "--clearmodifiers", key)
        time.sleep(0.2)


def recent_projects(config):
    settings = os.path.join(config, "orbelane", "Tessaro.settings")
    if not os.path.exists(settings):
        return []
    for value in ElementTree.parse(settings).getroot().iter("VALUE"):
        if value.get("name") == "recent_projects":
            return value.get("val").split("\n")
    return []


def main():
    work = tempfile.mkdtemp(prefix="tessaro-app-")
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    config = os.path.join(work, "config")
    os.mkdir(config)
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config)
    a = os.path.join(work, "a.tsr")
    b = os.path.join(work, "b.tsr")
    shutil.copy(os.path.join(SONGS, "empty.json"), a)
    shutil.copy(os.path.join(SONGS, "sketch.json"), b)

    # The program's own X error lines are not the test's concern.
    first = subprocess.Popen([APP, "a.tsr"], cwd=work, env=environment, stderr=subprocess.DEVNULL)
    try:
        wait_for_title("a")

        # A second start, with a relative path, hands its file to the first and ends.
        second = subprocess.run([APP, "b.tsr"], cwd=work, env=environment, timeout=START_TIMEOUT,
                                stderr=subprocess.DEVNULL)
        if second.returncode != 0:
            fail("the second start ended with %d" % second.returncode)
        window = wait_for_title("b", 30)
        if window_named("a"):
            fail("the first project's window is still there")
        wait_for("b first in the recent projects", lambda: recent_projects(config)[:2] == [b, a], 15)

        # Select all sections and delete them: the title marks the change; saving clears it.
        click_logo(window)
        press(window, "ctrl+alt+a", "BackSpace")
        wait_for_title("b (*)", 15)
        press(window, "ctrl+s")
        wait_for_title("b", 15)
        if '"sections":[]' not in open(b).read().replace(" ", "").replace("\n", ""):
            fail("the saved file still holds sections")

    finally:
        if first.poll() is None:
            first.kill()
            first.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


main()
