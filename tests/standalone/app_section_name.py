#!/usr/bin/python3
"""A section renamed in the Name and Color panel, driven through real X input under a window
manager: the name is the song's as it is typed, without Return and with the panel still open,
so that the title marks it, Save writes it, the window's close button asks to save it and Save
As writes it."""

import os
import shutil
import tempfile
import time

from app_audio_settings import geometry, pixel
from app_end_to_end import (PROMPT, SONGS, WindowManagerAtoms, answer_close_prompt, clean_up, fail,
                            isolated_environment, wait_for, wait_for_end, wait_for_title, window_named, xdotool)
from app_focus_after_dialogs import focused_window, start_window_manager, start_with_focus, type_keys

# The band of the first section, "Verse", in the window.
VERSE_BAND = (400, 128)
# The first entry of a menu opened at the mouse, from the mouse.
FIRST_ENTRY = (30, 12)
# The panel's first colour, the Verse's, in the window once the panel shows below the band.
FIRST_COLOUR_AT = (300, 217)
FIRST_COLOUR = (0xa0, 0x37, 0x88)
NEW_NAME = "Chorus"
LAST_NAME = "Refrain"
CHOOSER = "Choose a file to save as"


def open_name_and_color(window):
    """Selects the section with a click on its band, opens its menu with a right click and
    chooses its first entry, "Name and Color"."""
    x, y = VERSE_BAND
    click(window, x, y, 1)
    time.sleep(0.3)
    click(window, x, y, 3)
    # The menu shows inside the window, as the panel does, and takes no click in its first
    # quarter second.
    time.sleep(1)
    click(window, x + FIRST_ENTRY[0], y + FIRST_ENTRY[1], 1)
    wait_for("the Name and Color panel", lambda: panel_showing(window), 15)
    # The name field takes the keyboard focus once the panel shows.
    time.sleep(0.5)


def panel_showing(window):
    x, y, _, _ = geometry(window)
    return pixel(x + FIRST_COLOUR_AT[0], y + FIRST_COLOUR_AT[1]) == FIRST_COLOUR


def click(window, x, y, button):
    xdotool("mousemove", "--window", str(window), str(x), str(y), "click", str(button))


def type_name(name):
    """Replaces the name in the focused name field, a key at a time, without Return."""
    type_keys("ctrl+a")
    xdotool("type", "--delay", "100", name)


def expect_saved_name(song, name, former):
    with open(song) as saved:
        text = saved.read()
    if '"%s"' % name not in text or '"%s"' % former in text:
        fail("the saved song does not name the section %s" % name)


def main():
    work = tempfile.mkdtemp(prefix="tessaro-section-name-")
    environment, _ = isolated_environment(work)
    song = os.path.join(work, "b.tsr")
    # What Save As offers beside b.tsr.
    other = os.path.join(work, "b(2).tsr")
    shutil.copy(os.path.join(SONGS, "sketch.json"), song)

    running = [start_window_manager(environment)]
    window_manager = WindowManagerAtoms()
    log = os.path.join(work, "tessaro.log")
    try:
        window = start_with_focus(running, environment, work, log, "b", "b.tsr")
        tessaro = running[-1]

        open_name_and_color(window)
        type_name(NEW_NAME)
        wait_for("the title to mark the typed name", lambda: window_named("b (*)"), 15)

        # Save, with the panel open and the name field focused.
        type_keys("ctrl+s")
        wait_for_title("b", 15)
        expect_saved_name(song, NEW_NAME, "Verse")

        # A name typed after the save, then the window's close button: the prompt asks, and
        # Cancel keeps the program and the name.
        type_name(LAST_NAME)
        wait_for("the title to mark the name typed after the save", lambda: window_named("b (*)"), 15)
        answer_close_prompt(window_manager, window, "Escape")
        wait_for("the prompt to close", lambda: not window_named(PROMPT), 15)
        if tessaro.poll() is not None or window_named("b (*)") != window:
            fail("Cancel did not keep the changed project open")

        # Save As writes the name into the file chosen: Return takes the one the chooser offers.
        type_keys("ctrl+shift+s")
        chooser = wait_for('the dialog "%s"' % CHOOSER, lambda: window_named(CHOOSER), 30)
        wait_for("the chooser to take the focus", lambda: focused_window() == chooser, 15)
        type_keys("Return")
        wait_for_title("b(2)", 15)
        expect_saved_name(other, LAST_NAME, NEW_NAME)
        expect_saved_name(song, NEW_NAME, LAST_NAME)

        # Nothing changed since: the close button ends at once.
        window_manager.close(window)
        wait_for_end(tessaro, log)
    finally:
        clean_up(running, work)
    print("ok")


if __name__ == "__main__":
    main()
