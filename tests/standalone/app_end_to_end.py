#!/usr/bin/python3
"""Tessaro driven as a user drives it, through real X input: start it with a project, start it
again with another one (the second start hands its file over and ends), edit and save, then close
its window with unsaved changes and answer the save prompt with Cancel, Save and Discard."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from Xlib import X, display as xdisplay, protocol

APP = os.path.abspath(sys.argv[1])
SONGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "gui", "songs")
# Starting a sanitized build under a loaded machine is slow.
START_TIMEOUT = 120
PROMPT = "Closing document..."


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
    found = xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$")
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


class WindowManagerAtoms:
    """The atoms of the window manager's protocols, which a window manager creates. Without one,
    JUCE finds none of them at its start and so neither offers nor hears WM_DELETE_WINDOW. The
    connection stays open for the whole test: the server forgets its atoms when its last client
    leaves."""

    def __init__(self):
        self.connection = xdisplay.Display()
        self.protocols = self.connection.intern_atom("WM_PROTOCOLS")
        self.delete_window = self.connection.intern_atom("WM_DELETE_WINDOW")
        self.connection.intern_atom("WM_TAKE_FOCUS")
        self.connection.intern_atom("_NET_WM_PING")
        self.connection.sync()

    def close(self, window):
        """What a window manager sends when the user clicks the window's close button."""
        target = self.connection.create_resource_object("window", window)
        if self.delete_window not in (target.get_wm_protocols() or []):
            fail("window %d does not take WM_DELETE_WINDOW" % window)
        message = protocol.event.ClientMessage(window=target, client_type=self.protocols,
                                               data=(32, [self.delete_window, X.CurrentTime, 0, 0, 0]))
        target.send_event(message, event_mask=X.NoEventMask)
        self.connection.sync()


def answer_close_prompt(window_manager, window, key):
    window_manager.close(window)
    prompt = wait_for("the save prompt", lambda: window_named(PROMPT), 30)
    press(prompt, key)


def wait_for_end(process, log):
    try:
        code = process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        fail("Tessaro did not end")
    if code != 0:
        with open(log, errors="replace") as lines:
            print("".join(lines.readlines()[-60:]))
        fail("Tessaro ended with %d" % code)
    expect_no_assertions(log)


def expect_no_assertions(log):
    """The debug build reports each of JUCE's assertions that fails on its standard error."""
    with open(log, "rb") as file:
        lines = file.read().decode(errors="replace").splitlines()
    failed = [line.strip() for line in lines if "JUCE Assertion failure" in line]
    if failed:
        fail("JUCE's assertions failed in Tessaro: " + "; ".join(failed))


def sections_of(path):
    return json.load(open(path))["sections"]


def start_again(environment, work, *path):
    """A second start, which hands its file to the running program and ends at once, whatever
    the running program then asks its user."""
    second = subprocess.run([APP, *path], cwd=work, env=environment, timeout=START_TIMEOUT,
                            stderr=subprocess.DEVNULL)
    if second.returncode != 0:
        fail("the second start ended with %d" % second.returncode)


def delete_all_sections(window):
    """Selects all sections and deletes them: the title marks the change."""
    title = xdotool("getwindowname", str(window))
    click_logo(window)
    press(window, "ctrl+alt+a", "BackSpace")
    wait_for_title(" ".join(title) + " (*)", 15)


def recent_projects(config):
    settings = os.path.join(config, "orbelane", "Tessaro.settings")
    if not os.path.exists(settings):
        return []
    for value in ElementTree.parse(settings).getroot().iter("VALUE"):
        if value.get("name") == "recent_projects":
            return value.get("val").split("\n")
    return []


def isolated_environment(work):
    """The environment of a Tessaro with its runtime and settings folders and its sound system's
    configuration in work, and so a single-instance lock of its own: a Tessaro of this user, or
    another test, may be running."""
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    config = os.path.join(work, "config")
    os.mkdir(config)
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config,
                       ORBELANE_INSTANCE_FOLDER=runtime)
    # ALSA reads a configuration of the test's own, which defines no device: the machine's sound
    # cards, or its plugins for a sound server that is not running, play no part.
    environment["ALSA_CONFIG_PATH"] = os.path.join(work, "alsa.conf")
    open(environment["ALSA_CONFIG_PATH"], "w").close()
    # Mesa's software OpenGL driver leaves its window buffers behind at exit and unloads itself
    # first, so no suppression can name it; the window content is leak-checked in process.
    environment["ASAN_OPTIONS"] = environment.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    return environment, config


def clean_up(running, work):
    """Ends the processes still running, the last started first, and removes work."""
    for process in reversed(running):
        if process.poll() is None:
            process.kill()
            process.wait()
    shutil.rmtree(work, ignore_errors=True)


def main():
    work = tempfile.mkdtemp(prefix="tessaro-app-")
    environment, config = isolated_environment(work)
    a = os.path.join(work, "a.tsr")
    b = os.path.join(work, "b.tsr")
    shutil.copy(os.path.join(SONGS, "empty.json"), a)
    shutil.copy(os.path.join(SONGS, "sketch.json"), b)

    window_manager = WindowManagerAtoms()
    # The program's own lines are shown only when it ends badly.
    first_log = os.path.join(work, "first.log")
    first = subprocess.Popen([APP, "a.tsr"], cwd=work, env=environment, stderr=open(first_log, "w"))
    running = [first]
    try:
        first_window = wait_for_title("a")

        # A second start without a file changes nothing.
        start_again(environment, work)
        time.sleep(1)
        if window_named("a") != first_window or window_named(PROMPT):
            fail("a second start without a file changed the running program")

        # A second start, with a relative path, hands its file to the first and ends.
        start_again(environment, work, "b.tsr")
        window = wait_for_title("b", 30)
        if window_named("a"):
            fail("the first project's window is still there")
        wait_for("b first in the recent projects", lambda: recent_projects(config)[:2] == [b, a], 15)

        # The title marks a change; saving clears it.
        delete_all_sections(window)
        press(window, "ctrl+s")
        wait_for_title("b", 15)
        if sections_of(b):
            fail("the saved file still holds sections")

        # Closing with unsaved changes asks first; Cancel keeps the program and its changes.
        press(window, "ctrl+z")
        wait_for_title("b (*)", 15)
        answer_close_prompt(window_manager, window, "Escape")
        wait_for("the prompt to close", lambda: not window_named(PROMPT), 15)
        if first.poll() is not None or window_named("b (*)") != window:
            fail("Cancel did not keep the changed project open")
        if sections_of(b):
            fail("Cancel wrote the file")

        # A second start asks the same; Cancel keeps the changed project.
        start_again(environment, work, "a.tsr")
        press(wait_for("the save prompt", lambda: window_named(PROMPT), 30), "Escape")
        wait_for("the prompt to close", lambda: not window_named(PROMPT), 15)
        if window_named("b (*)") != window:
            fail("Cancel did not keep the changed project for a second start")

        # Save writes the file and ends.
        answer_close_prompt(window_manager, window, "s")
        wait_for_end(first, first_log)
        if not sections_of(b):
            fail("Save on closing did not write the file")

        # Discard lets a second start's file replace the changed project, without writing it.
        again_log = os.path.join(work, "again.log")
        again = subprocess.Popen([APP, b], cwd=work, env=environment, stderr=open(again_log, "w"))
        running.append(again)
        delete_all_sections(wait_for_title("b"))
        start_again(environment, work, "a.tsr")
        press(wait_for("the save prompt", lambda: window_named(PROMPT), 30), "d")
        wait_for_title("a", 15)
        if not sections_of(b):
            fail("Discard before a second start's file wrote the file")

        # An unchanged project opens a second start's file without asking; Discard on closing
        # ends without writing.
        start_again(environment, work, "b.tsr")
        window = wait_for_title("b", 30)
        delete_all_sections(window)
        answer_close_prompt(window_manager, window, "d")
        wait_for_end(again, again_log)
        if not sections_of(b):
            fail("Discard on closing wrote the file")

    finally:
        clean_up(running, work)
    print("ok")


if __name__ == "__main__":
    main()
