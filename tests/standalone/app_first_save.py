#!/usr/bin/python3
"""A new user's first save, driven through real X input under a window manager: with no
Documents folder in the home folder, Save's chooser starts in the home folder and Return saves
the new project there."""

import json
import os
import tempfile

from app_end_to_end import (clean_up, click_logo, expect_no_assertions, fail, isolated_environment, wait_for,
                            wait_for_title, window_named)
from app_focus_after_dialogs import focused_window, start_window_manager, start_with_focus, type_keys

CHOOSER = "Choose a file to save as"


def main():
    work = tempfile.mkdtemp(prefix="tessaro-first-save-")
    environment, _ = isolated_environment(work)
    home = os.path.join(work, "home")
    os.mkdir(home)
    environment["HOME"] = home
    saved = os.path.join(home, "New Project.tsr")

    running = [start_window_manager(environment)]
    log = os.path.join(work, "tessaro.log")
    try:
        window = start_with_focus(running, environment, work, log, "New Project")
        # A change, which Save needs.
        click_logo(window)
        type_keys("ctrl+alt+a", "BackSpace")
        wait_for_title("New Project (*)", 15)

        type_keys("ctrl+s")
        chooser = wait_for('the dialog "%s"' % CHOOSER, lambda: window_named(CHOOSER), 30)
        wait_for("the chooser to take the focus", lambda: focused_window() == chooser, 15)
        type_keys("Return")
        wait_for("the first save to write " + saved, lambda: os.path.isfile(saved), 15)
        wait_for_title("New Project", 15)
        if window_named(CHOOSER):
            fail("the chooser is still open")
        if os.path.exists(os.path.join(home, "Documents")):
            fail("the save made a Documents folder")
        if json.load(open(saved)).get("sections") != []:
            fail("the saved file does not hold the changed song")
        expect_no_assertions(log)
    finally:
        clean_up(running, work)
    print("ok")


if __name__ == "__main__":
    main()
