#!/usr/bin/env python3
"""Fails when a fact that must agree everywhere is written down in more than one place.

The product version stands only in the top-level project() of CMakeLists.txt: the code and the
bundles take it from there, so the update check, the Help menu, the program and the plugins
cannot disagree. The section colours stand only in the model's section_colour_table: no other
source writes out a table of them. Tests state the values they expect on their own and are not
checked.

    check_one_source.py [root]   checks the repository at root (default: this one)
"""
import pathlib
import re
import sys

SOURCE_FOLDERS = ["cmake", "editor", "engine", "model", "platform", "resources", "scripts",
                  "standalone", "trackplugin", "views"]
SUFFIXES = {".h", ".hpp", ".cpp", ".in", ".cmake", ".txt", ".sh", ".py"}
PROJECT_VERSION = re.compile(r"^project\(\s*\w+\s+VERSION\s+([0-9.]+)", re.MULTILINE)
COLOUR_TABLE = re.compile(r"section_colour_table\{\{(.*?)\}\};", re.DOTALL)
RGBA = re.compile(r"\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\}")
# Two of the section colours are also the chord-quality colours, a fact of their own.
MOST_SHARED_COLOURS = 2


def sources(root):
    yield root / "CMakeLists.txt"
    for folder in SOURCE_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.is_file() and (path.suffix in SUFFIXES or path.name == "CMakeLists.txt"):
                yield path


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2]).resolve()
    failures = []

    version = PROJECT_VERSION.search((root / "CMakeLists.txt").read_text()).group(1)
    literal = re.compile(r"(?<![\d.])" + re.escape(version) + r"(?![\d.])")
    for path in sources(root):
        relative = path.relative_to(root)
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if literal.search(line) and not (str(relative) == "CMakeLists.txt" and line.startswith("project(")):
                failures.append("%s:%d writes the version %s again: %s" % (relative, number, version, line.strip()))

    song = root / "model" / "Song.h"
    table = [tuple(int(part) for part in rgba) for rgba in RGBA.findall(COLOUR_TABLE.search(song.read_text()).group(1))]
    if len(table) != 5:
        failures.append("model/Song.h: section_colour_table not found whole")
    hex_forms = {"%02x%02x%02x%02x" % (a, r, g, b) for r, g, b, a in table}
    for path in sources(root):
        if path == song:
            continue
        text = path.read_text(errors="replace").lower()
        written = sorted(form for form in hex_forms if re.search(r"0x" + form + r"\b", text))
        if len(written) > MOST_SHARED_COLOURS:
            failures.append("%s writes out the section colours again: %s" % (path.relative_to(root), ", ".join(written)))

    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


sys.exit(main())
