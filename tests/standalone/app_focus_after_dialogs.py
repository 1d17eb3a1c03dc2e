#!/usr/bin/python3
"""Tessaro under a window manager, driven through real X input: each dialog of its main window
(File > Save As, Open, the save prompt, Audio Settings) opened and cancelled, and then a
shortcut typed at once, without a click into the window, does its work."""

import os
import shutil
import subprocess
import tempfile
import time

from Xlib import display as xdisplay

from app_end_to_end import (APP, SONGS, START_TIMEOUT, clean_up, click_logo, expect_no_assertions, fail,
                            isolated_environment, wait_for, wait_for_title, window_named, xdotool)


def focused_window():
    found = xdotool("getwindowfocus")
    return int(found[0]) if found else None


def type_keys(*keys):
    """Keys as a keyboard types them: to the window that has the focus."""
    for key in keys:
        xdotool("key", "--clearmodifiers", key)
        time.sleep(0.2)


def start_window_manager(environment):
    manager = subprocess.Popen(["openbox"], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    connection = xdisplay.Display()
    check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
    wait_for("the window manager", lambda: connection.screen().root.get_full_property(check, 0) is not None, 60)
    connection.close()
    return manager


def start_with_focus(running, environment, work, log, title, *arguments):
    """Starts Tessaro in work on the arguments, adds it to running and waits until its window,
    titled title, has the focus."""
    running.append(subprocess.Popen([APP, *arguments], cwd=work, env=environment, stderr=open(log, "w")))
    window = wait_for_title(title, START_TIMEOUT)
    wait_for("the window to have the focus", lambda: focused_window() == window, 30)
    return window


def cancel_dialog(window, title, open_dialog):
    """Opens the dialog, which takes the focus, and cancels it with Escape; the window manager
    then gives the focus back to the window."""
    open_dialog()
    dialog = wait_for('the dialog "%s"' % title, lambda: window_named(title), 30)
    wait_for('the dialog "%s" to take the focus' % title, lambda: focused_window() == dialog, 15)
    # A user answers a few seconds later; by then the program may have missed the window
    # manager's handing back of the focus when the dialog closes.
    time.sleep(3)
    type_keys("Escape")
    wait_for('the dialog "%s" to close' % title, lambda: not window_named(title), 15)
    wait_for("the window to have the focus again", lambda: focused_window() == window, 15)


def expect_shortcut_works(after, key, title):
    type_keys(key)
    wait_for('%s to make the title "%s" after %s' % (key, title, after), lambda: window_named(title), 15)


def open_audio_settings(window):
    """File > Audio Settings: the menu opened with a click on the menu bar, its last entry
    chosen with the keyboard."""
    xdotool("mousemove", "--window", str(window), "12", "10", "click", "1")
    time.sleep(0.5)
    type_keys("Up", "Return")


def main():
    work = tempfile.mkdtemp(prefix="tessaro-focus-")
    environment, _ = isolated_environment(work)
    shutil.copy(os.path.join(SONGS, "sketch.json"), os.path.join(work, "b.tsr"))

    running = [start_window_manager(environment)]
    log = os.path.join(work, "tessaro.log")
    try:
        window = start_with_focus(running, environment, work, log, "b", "b.tsr")

        # Shortcuts work once the user has clicked into the window.
        click_logo(window)
        type_keys("ctrl+alt+a", "BackSpace")
        wait_for_title("b (*)", 15)

        cancel_dialog(window, "Choose a file to save as", lambda: type_keys("ctrl+shift+s"))
        expect_shortcut_works("Save As was cancelled", "ctrl+s", "b")

        cancel_dialog(window, "Select a Tessaro Project to open", lambda: type_keys("ctrl+o"))
        expect_shortcut_works("Open was cancelled", "ctrl+z", "b (*)")

        cancel_dialog(window, "Closing document...", lambda: type_keys("ctrl+o"))
        expect_shortcut_works("the save prompt was cancelled", "ctrl+s", "b")

        cancel_dialog(window, "Audio Settings", lambda: open_audio_settings(window))
        expect_shortcut_works("Audio Settings was closed", "ctrl+shift+z", "b (*)")
        expect_no_assertions(log)
    finally:
        clean_up(running, work)
    print("ok")


if __name__ == "__main__":
    main()
