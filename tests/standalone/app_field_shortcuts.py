#!/usr/bin/python3
"""The window's shortcuts right after Return or Escape in a text field, driven through real X
input under a window manager: in the tempo field, in a track's name and in a section's name (the
Name and Color panel), Ctrl+S then saves and Ctrl+Z then undoes at once, without a click into
the window first. And a tempo typed without Return is committed, with its clamp, before the
window's close asks to save.

Optional arguments after the program pick cases by name ("tempo-Return", "section-Escape",
"close", ...); without them every case runs."""

import json
import os
import shutil
import sys
import tempfile

from app_end_to_end import (PROMPT, SONGS, WindowManagerAtoms, answer_close_prompt, clean_up, fail,
                            isolated_environment, wait_for, wait_for_end, wait_for_title, window_named, xdotool)
from app_focus_after_dialogs import start_window_manager, start_with_focus, type_keys
from app_section_name import click, open_name_and_color, panel_showing

# The centres of the tempo field and of the first track's name in the window.
TEMPO_FIELD = (180, 178)
FIRST_TRACK_NAME = (100, 423)
# The toolbar's logo, which does nothing on a click; with the Name and Color panel open, a click
# there closes the panel.
LOGO = (60, 60)


def tempo_of(song):
    return song["bpm"]


def first_track_name_of(song):
    return song["tracks"][0]["name"]


def first_section_name_of(song):
    return song["sections"][0]["children"]["sections"][0]["name"]


class Field:
    """A field of the window: how to put the keyboard into it, what a saved song holds of it,
    the value the song starts with, and two values to type."""

    def __init__(self, name, enter, saved, original, first, second, leave=lambda window: None):
        self.name = name
        self.enter = enter
        self.saved = saved
        self.original = original
        self.first = first
        self.second = second
        self.leave = leave


def click_into(point):
    def enter(window):
        click(window, point[0], point[1], 1)
    return enter


def close_panel(window):
    click(window, LOGO[0], LOGO[1], 1)
    wait_for("the Name and Color panel to close", lambda: not panel_showing(window), 15)


FIELDS = [
    Field("tempo", click_into(TEMPO_FIELD), tempo_of, 96.5, ("130", 130), ("150", 150)),
    Field("track", click_into(FIRST_TRACK_NAME), first_track_name_of, "Bass", ("Melody", "Melody"),
          ("Lead", "Lead")),
    Field("section", open_name_and_color, first_section_name_of, "Verse", ("Chorus", "Chorus"),
          ("Refrain", "Refrain"), close_panel),
]
LEAVING_KEYS = ["Return", "Escape"]


def saved_song(path):
    with open(path) as saved:
        return json.load(saved)


def type_into(window, field, text):
    field.enter(window)
    type_keys("ctrl+a")
    xdotool("type", "--delay", "100", text)


def expect_saved(song, field, value, after):
    saved = field.saved(saved_song(song))
    if saved != value:
        fail("the %s in the file is %r, not %r, after %s" % (field.name, saved, value, after))


def save_right_after(window, song, field, key):
    """Types the first value, leaves the field with the key and saves at once: the title loses its
    mark and the file holds the value."""
    type_into(window, field, field.first[0])
    type_keys(key, "ctrl+s")
    after = "%s in the %s and Ctrl+S" % (key, field.name)
    wait_for('the title "b" after ' + after, lambda: window_named("b"), 15)
    expect_saved(song, field, field.first[1], after)
    field.leave(window)


def undo_right_after(window, song, field, key):
    """Types the second value, leaves the field with the key and undoes twice at once: the second
    value and the first are undone, as a save then shows. The field's own undo would restore the
    first value at most."""
    type_into(window, field, field.second[0])
    type_keys(key, "ctrl+z", "ctrl+z", "ctrl+s")
    after = "%s in the %s, Ctrl+Z twice and Ctrl+S" % (key, field.name)
    wait_for('the title "b" after ' + after, lambda: window_named("b"), 15)
    expect_saved(song, field, field.original, after)
    field.leave(window)


def close_with_typed_tempo(window_manager, window, song, tessaro, log):
    """A tempo typed below the range, without Return: the close button asks to save it, and Save
    writes the tempo the field commits, the lowest."""
    type_into(window, FIELDS[0], "9")
    answer_close_prompt(window_manager, window, "s")
    wait_for_end(tessaro, log)
    expect_saved(song, FIELDS[0], 20, "a tempo of 9 typed and the window closed with Save")


def main():
    chosen = sys.argv[2:]
    cases = [(field, key) for field in FIELDS for key in LEAVING_KEYS
             if not chosen or "%s-%s" % (field.name, key) in chosen]
    work = tempfile.mkdtemp(prefix="tessaro-field-shortcuts-")
    environment, _ = isolated_environment(work)
    song = os.path.join(work, "b.tsr")
    shutil.copy(os.path.join(SONGS, "sketch.json"), song)

    running = [start_window_manager(environment)]
    window_manager = WindowManagerAtoms()
    log = os.path.join(work, "tessaro.log")
    try:
        window = start_with_focus(running, environment, work, log, "b", "b.tsr")
        tessaro = running[-1]
        for field, key in cases:
            save_right_after(window, song, field, key)
            undo_right_after(window, song, field, key)
        if not chosen or "close" in chosen:
            close_with_typed_tempo(window_manager, window, song, tessaro, log)
        elif window_named(PROMPT):
            fail("a save prompt is open")
    finally:
        clean_up(running, work)
    print("ok")


if __name__ == "__main__":
    main()
