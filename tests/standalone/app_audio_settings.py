#!/usr/bin/python3
"""Tessaro's Audio Settings under a window manager, driven through real X input, after a start
without a device: the Output list opens on a click, a click on its entry opens that device, and
the dialog keeps its height meanwhile. ALSA reads a configuration of the test's own, which offers
one silent device and nothing else."""

import glob
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay

from app_end_to_end import (APP, START_TIMEOUT, clean_up, expect_no_assertions, fail, isolated_environment,
                            wait_for, wait_for_title, window_named, xdotool)
from app_focus_after_dialogs import open_audio_settings, start_window_manager, type_keys

# One device, listed as ALSA lists devices: once, when the program starts. Its first form cannot
# be opened, as a device that another program holds; the second can, as once that program let go.
DEVICE = """pcm.tessaro_silent {
    %s
    hint {
        show on
        description "Silent output"
    }
}
"""
HELD_DEVICE = DEVICE % "type hw card 99"
FREE_DEVICE = DEVICE % "type null"
# The Output list: the silent device, then "<< none >>".
SILENT = 0
ENTRIES = 2
NOTICE_COLOUR = (0xa0, 0x37, 0x2f)
# JUCE names a popup menu's window so.
MENU = "menu"

connection = xdisplay.Display()


def geometry(window):
    """The window's x, y, width and height on the screen."""
    target = connection.create_resource_object("window", window)
    size = target.get_geometry()
    at = connection.screen().root.translate_coords(target, 0, 0)
    return at.x, at.y, size.width, size.height


def pixel(x, y):
    data = connection.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xffffffff).data
    return data[2], data[1], data[0]


def notice_showing(window):
    """The no-device notice along the bottom of the window."""
    x, y, _, height = geometry(window)
    return pixel(x + 5, y + height - 5) == NOTICE_COLOUR


def choose_output(dialog, entry):
    """A click on the Output list, then a click on one of its entries."""
    _, _, width, _ = geometry(dialog)
    # The list starts at 35 % of the dialog's width, in its first row.
    xdotool("mousemove", "--window", str(dialog), str(int(width * 0.35) + 30), "27", "click", "1")
    menu = wait_for("the Output list to open on a click", lambda: window_named(MENU), 10)
    # A menu takes no click in its first quarter second, as the one that opened it may end there.
    time.sleep(0.5)
    _, _, width, height = geometry(menu)
    xdotool("mousemove", "--window", str(menu), str(width // 2), str(height * (2 * entry + 1) // (2 * ENTRIES)),
            "click", "1")
    wait_for("the Output list to close", lambda: not window_named(MENU), 10)


def expect_steady_height(dialog):
    heights = set()
    for _ in range(15):
        heights.add(geometry(dialog)[3])
        time.sleep(0.1)
    if len(heights) > 1:
        fail("the dialog's height keeps changing: %s" % sorted(heights))


def write_file(path, text):
    """Writes a new file in the place of path."""
    with open(path + ".new", "w") as new:
        new.write(text)
    os.replace(path + ".new", path)


def main():
    if glob.glob("/dev/snd/pcmC*"):
        print("skipped: this machine's sound cards would be listed besides the test's device")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="tessaro-audio-")
    environment, _ = isolated_environment(work)
    alsa_configuration = environment["ALSA_CONFIG_PATH"]
    write_file(alsa_configuration, HELD_DEVICE)

    running = [start_window_manager(environment)]
    log = os.path.join(work, "tessaro.log")
    try:
        running.append(subprocess.Popen([APP], cwd=work, env=environment, stderr=open(log, "w")))
        window = wait_for_title("New Project", START_TIMEOUT)
        wait_for("the notice that no device is open", lambda: notice_showing(window), 30)

        # ALSA reads its configuration again when it has been replaced.
        write_file(alsa_configuration, FREE_DEVICE)
        open_audio_settings(window)
        dialog = wait_for('the dialog "Audio Settings"', lambda: window_named("Audio Settings"), 30)
        expect_steady_height(dialog)

        choose_output(dialog, SILENT)
        wait_for("the silent device to open", lambda: not notice_showing(window), 15)
        expect_steady_height(dialog)

        type_keys("Escape")
        wait_for('the dialog "Audio Settings" to close', lambda: not window_named("Audio Settings"), 15)
        # A device that does not open is no programming error.
        expect_no_assertions(log)
    finally:
        clean_up(running, work)
    print("ok")


if __name__ == "__main__":
    main()
