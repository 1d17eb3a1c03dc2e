#!/usr/bin/env python3
"""Fails when a source includes a file of a layer above its own.

The layers run one way: model -> engine -> toolkit -> views -> editor -> plugins and
standalone. The platform stand-ins and the resources lie at the bottom beside the model, which
stays free of JUCE; model/juce holds the model's JUCE-side files. Tests and benchmarks may
include anything.

    check_include_road.py [root]      checks the repository at root (default: this one)
    check_include_road.py --self-test proves on a scratch tree that a wrong-way include fails
"""
import pathlib
import re
import sys
import tempfile

# (folder, rank, group): a file may include a file of a lower rank or of its own group. The
# most specific folder wins, so model/juce is not model.
LAYERS = [
    ("model", 0, "model"),
    ("platform", 0, "platform"),
    ("resources", 0, "resources"),
    ("model/juce", 1, "model/juce"),
    ("engine", 2, "engine"),
    ("toolkit", 3, "toolkit"),
    ("views", 4, "views"),
    ("editor", 5, "editor"),
    ("trackplugin", 6, "trackplugin"),
    ("standalone", 6, "standalone"),
]
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".mm"}
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
JUCE_INCLUDE = re.compile(r"^\s*#\s*include\s+<(juce_[^>]+)>", re.MULTILINE)


def layer_of(relative):
    parts = relative.parts
    best = None
    for folder, rank, group in LAYERS:
        folder_parts = tuple(folder.split("/"))
        if parts[: len(folder_parts)] == folder_parts and (best is None or len(folder_parts) > len(best[0])):
            best = (folder_parts, rank, group)
    return None if best is None else (best[1], best[2])


def resolve(root, including, included):
    beside = (including.parent / included).resolve()
    if beside.is_file():
        return beside
    return (root / included).resolve()


def wrong_way_includes(root):
    root = root.resolve()
    problems = []
    top_folders = sorted({folder.split("/")[0] for folder, _, _ in LAYERS})
    sources = [path for top in top_folders for path in sorted((root / top).rglob("*"))]
    for path in sources:
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root)
        own = layer_of(relative)
        if own is None:
            continue
        text = path.read_text(errors="replace")
        if own[1] == "model":
            for match in JUCE_INCLUDE.finditer(text):
                problems.append(f"{relative}: the model includes JUCE <{match.group(1)}>")
        for match in QUOTED_INCLUDE.finditer(text):
            target = resolve(root, path, match.group(1))
            try:
                target_relative = target.relative_to(root)
            except ValueError:
                continue
            theirs = layer_of(target_relative)
            if theirs is None or theirs[1] == own[1] or theirs[0] < own[0]:
                continue
            problems.append(f"{relative}: includes {target_relative}, which lies on the road above or beside it")
    return problems


def self_test():
    cases = [
        # (including file, included file, wrong way)
        ("model/Song.h", "model/Ids.h", False),
        ("engine/Player.cpp", "model/Song.h", False),
        ("views/View.cpp", "toolkit/Colours.h", False),
        ("editor/Editor.cpp", "views/View.h", False),
        ("trackplugin/Plugin.cpp", "editor/Editor.h", False),
        ("model/Song.cpp", "engine/Player.h", True),
        ("model/Song.cpp", "platform/Clock.h", True),
        ("engine/Player.cpp", "views/View.h", True),
        ("toolkit/Colours.cpp", "editor/Editor.h", True),
        ("toolkit/Colours.cpp", "views/View.h", True),
        ("views/View.cpp", "editor/Editor.h", True),
        ("trackplugin/Plugin.cpp", "standalone/App.h", True),
        ("engine/Player.cpp", "../editor/Editor.h", True),
    ]
    failures = []
    for including, included, wrong in cases:
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            target = (root / pathlib.Path(including).parent / included) if included.startswith("..") else root / included
            for path, text in ((root / including, f'#include "{included}"\n'), (target, "")):
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            found = bool(wrong_way_includes(root))
            if found != wrong:
                failures.append(f"{including} including {included}: {'reported' if found else 'not reported'}")
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        (root / "model").mkdir()
        (root / "model/Song.h").write_text("#include <juce_core/juce_core.h>\n")
        if not wrong_way_includes(root):
            failures.append("JUCE in the model: not reported")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    problems = wrong_way_includes(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
