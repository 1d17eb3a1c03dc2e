#!/usr/bin/env python3
"""Fails when a fact that must agree everywhere is written down in more than one place.

The product version stands only in the top-level project() of CMakeLists.txt: the code and the
bundles take it from there, so the update check, the Help menu, the program and the plugins
cannot disagree. Any other version literal in the code or the build files is a second source
(or a stale one): a three-part dotted number in a C++ or CMake file, a VERSION given in CMake
other than the project's, and the current version anywhere. The versions of what the build
depends on (find_package, cmake_minimum_required, or a number right after a dependency's name)
are facts of their own, and so are the dotted quads of addresses.

The section colours stand only in the model's section_colour_table. Any written form of one of
them elsewhere is a copy: hexadecimal with or without alpha (0x, # or a bare word) or decimal
channels (r, g, b) with or without alpha. The chord-quality colours minorChord and majorChord
are facts of their own that equal the first two section colours.

Tests and benchmarks state the values they expect on their own and are not checked.

    check_one_source.py [root]      checks the repository at root (default: this one)
    check_one_source.py --self-test proves on a scratch tree that each kind of copy fails
"""
import pathlib
import re
import sys
import tempfile

NOT_SOURCES = {"bench", "build", "tests", "third_party"}
SUFFIXES = {".h", ".hpp", ".cpp", ".mm", ".in", ".cmake", ".txt", ".sh", ".py", ".svg", ".xml"}
CPP_SUFFIXES = {".h", ".hpp", ".cpp", ".mm", ".in"}
PROJECT_VERSION = re.compile(r"^project\(\s*\w+\s+VERSION\s+([0-9.]+)", re.MULTILINE)
# A version has three parts; four are an address or a format example such as "2.2.0.0".
THREE_PART_NUMBER = re.compile(r"(?<![\w.])\d+\.\d+\.\d+(?![\w.])")
# A dependency named before a number: the number is that dependency's version.
DEPENDENCY_VERSION = re.compile(r"\b(?:JUCE|FluidSynth|SDK|CMake|GCC|nlohmann-json)\s+$", re.IGNORECASE)
CMAKE_VERSION_KEYWORD = re.compile(r"\bVERSION\s+\d")
DEPENDENCY_LINE = re.compile(r"^\s*(project|cmake_minimum_required|find_package)\s*\(", re.IGNORECASE)
COLOUR_TABLE = re.compile(r"section_colour_table\{\{(.*?)\}\};", re.DOTALL)
RGBA = re.compile(r"\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\}")
SECTION_COLOUR_COUNT = 5
CHORD_COLOURS_FILE = pathlib.PurePosixPath("toolkit/Colours.h")
CHORD_COLOUR_NAMES = re.compile(r"\b(minorChord|majorChord)\b")


def sources(root):
    yield root / "CMakeLists.txt"
    for folder in sorted(path for path in root.iterdir() if path.is_dir()):
        if folder.name in NOT_SOURCES or folder.name.startswith("."):
            continue
        for path in sorted(folder.rglob("*")):
            if path.is_file() and (path.suffix in SUFFIXES or path.name == "CMakeLists.txt"):
                yield path


def is_cmake(path):
    return path.name == "CMakeLists.txt" or path.suffix == ".cmake"


def own_three_part_number(line):
    return next((number for number in THREE_PART_NUMBER.finditer(line)
                 if not DEPENDENCY_VERSION.search(line[:number.start()])), None)


def version_problems(relative, lines, version):
    current = re.compile(r"(?<![\w.])" + re.escape(version) + r"(?![\w.])")
    path = pathlib.PurePosixPath(relative)
    problems = []
    for number, line in enumerate(lines, 1):
        if str(path) == "CMakeLists.txt" and line.startswith("project("):
            continue
        written = current.search(line)
        if not written and (path.suffix in CPP_SUFFIXES or is_cmake(path)) and not DEPENDENCY_LINE.match(line):
            written = own_three_part_number(line) or (is_cmake(path) and CMAKE_VERSION_KEYWORD.search(line))
        if written:
            problems.append("%s:%d writes a version of its own (the project's is %s): %s"
                            % (relative, number, version, line.strip()))
    return problems


def colour_forms(r, g, b):
    """One pattern for every written form of the colour r, g, b."""
    rgb = "%02x%02x%02x" % (r, g, b)
    hexadecimal = r"(?<![0-9a-z])(?:0x|#)?(?:[0-9a-f]{2}%s|%s(?:[0-9a-f]{2})?)(?![0-9a-z])" % (rgb, rgb)
    integer = r"\s*%d[ul]*\s*"
    decimal = r"(?<![\w.])" + ",".join(integer % channel for channel in (r, g, b)) + r"(?![\w.])"
    return re.compile(hexadecimal + "|" + decimal, re.IGNORECASE)


def colour_problems(relative, lines, table):
    path = pathlib.PurePosixPath(relative)
    problems = []
    for number, line in enumerate(lines, 1):
        if path == CHORD_COLOURS_FILE and CHORD_COLOUR_NAMES.search(line):
            continue
        for index, pattern in enumerate(table):
            if pattern.search(line):
                problems.append("%s:%d writes section colour %d again: %s" % (relative, number, index, line.strip()))
    return problems


def problems_in(root):
    root = root.resolve()
    found = re.search(PROJECT_VERSION, (root / "CMakeLists.txt").read_text())
    if not found:
        return ["CMakeLists.txt: no project() with a VERSION"]
    version = found.group(1)

    song = root / "model" / "Song.h"
    written_table = COLOUR_TABLE.search(song.read_text()) if song.is_file() else None
    channels = RGBA.findall(written_table.group(1)) if written_table else []
    if len(channels) != SECTION_COLOUR_COUNT:
        return ["model/Song.h: section_colour_table not found whole"]
    table = [colour_forms(int(r), int(g), int(b)) for r, g, b, _ in channels]

    problems = []
    for path in sources(root):
        relative = path.relative_to(root).as_posix()
        lines = path.read_text(errors="replace").splitlines()
        problems += version_problems(relative, lines, version)
        if path != song:
            problems += colour_problems(relative, lines, table)
    return problems


def scratch_tree(root):
    (root / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.22)\nproject(Tessaro VERSION 2.2.0 LANGUAGES CXX)\n"
        "find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)\n")
    (root / "model").mkdir()
    (root / "model/Song.h").write_text(
        "inline constexpr std::array<Color, 5> section_colour_table{{\n"
        "    {160, 55, 136, 255},\n    {54, 160, 154, 255},\n    {55, 110, 160, 255},\n"
        "    {157, 161, 109, 255},\n    {120, 122, 137, 255},\n}};\n")
    (root / "toolkit").mkdir()
    (root / "toolkit/Colours.h").write_text(
        "inline const juce::Colour minorChord{0xffa03788};\ninline const juce::Colour majorChord{0xff36a09a};\n"
        "inline const juce::Colour otherChord{0xff777a89};\n")


def self_test():
    cases = [
        # (file, line written into it, a second source)
        ("editor/EditorMenu.cpp", 'constexpr auto versionLine = "Tessaro Version: 2.1.9";', True),
        ("editor/EditorMenu.cpp", 'constexpr auto versionLine = "Tessaro Version: 2.2.0";', True),
        ("standalone/App.h", "// Since 2.1.9 the title shows the file name.", True),
        ("editor/CMakeLists.txt", "juce_add_plugin(TessaroMain VERSION 2.1.9)", True),
        ("editor/CMakeLists.txt", "juce_add_plugin(TessaroMain VERSION 2.2)", True),
        ("cmake/Version.cmake", 'set(TESSARO_VERSION "2.1.9")', True),
        ("scripts/package.sh", "version=2.2.0", True),
        ("editor/CMakeLists.txt", "juce_add_plugin(TessaroMain VERSION ${PROJECT_VERSION})", False),
        ("CMakeLists.txt", "find_package(Catch2 3.4.0 REQUIRED)", False),
        ("scripts/setup.sh", "iconoir_version=7.12.1", False),
        ("cmake/TessaroJuce.cmake", "# JUCE 7.0.5's wrapper reads past its table.", False),
        ("cmake/TessaroJuce.cmake", "# JUCE 7.0.5 and Tessaro 2.1.9 differ here.", True),
        ("engine/link/LinkSocket.h", 'constexpr auto host = "127.0.0.1";', False),
        ("editor/toolbar/UpdateCheck.h", '// Equal parts followed by more count as newer ("2.2.0.0").', False),
        ("engine/Player.cpp", "const auto gain = 0.5f * 2.0f;", False),
        ("views/song/SectionSettings.cpp", "const juce::Colour verse{160, 55, 136};", True),
        ("views/song/SectionSettings.cpp", "const juce::Colour verse(160,55,136);", True),
        ("views/song/SectionSettings.cpp", "const Color verse{54u, 160u, 154u, 255u};", True),
        ("views/song/SectionSettings.cpp", "juce::Colour::fromRGBA(157, 161, 109, 255)", True),
        ("views/song/SectionSettings.cpp", "juce::Colour{0xFF376EA0}", True),
        ("views/song/SectionSettings.cpp", "juce::Colour{0x32a03788}", True),
        ("views/song/SectionSettings.cpp", 'juce::Colour::fromString("ff787a89")', True),
        ("resources/logo.svg", '<rect fill="#9da16d"/>', True),
        ("resources/logo.svg", '<rect fill="#376ea0ff"/>', True),
        ("views/song/SectionSettings.cpp", "constexpr std::uint32_t verseRgba = 0x36a09aff;", True),
        ("toolkit/Colours.h", "inline const juce::Colour verse{0xffa03788};", True),
        ("views/song/SectionSettings.cpp", "juce::Colour{0xff777a89}", False),
        ("views/song/SectionSettings.cpp", "juce::Rectangle<int>{160, 55, 13, 6}", False),
        ("views/song/SectionSettings.cpp", "juce::Rectangle<int>{1160, 55, 136, 6}", False),
        ("views/song/SectionSettings.cpp", "const auto id = 0x1a037889;", False),
        ("tests/views/SongViewTest.cpp", 'EXPECT_EQ(colour, juce::Colour{160, 55, 136}); // "2.1.9"', False),
        ("bench/views/SongBench.cpp", "juce::Colour{0xffa03788}", False),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        scratch_tree(root)
        if problems_in(root):
            failures.append("the scratch tree itself: reported %s" % problems_in(root))
    for relative, line, second_source in cases:
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            scratch_tree(root)
            path = root / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            with path.open("a") as file:
                file.write(line + "\n")
            found = bool(problems_in(root))
            if found != second_source:
                failures.append("%s with %s: %s" % (relative, line, "reported" if found else "not reported"))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    problems = problems_in(root)
    for problem in problems:
        print("FAIL", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
