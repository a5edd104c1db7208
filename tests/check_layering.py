#!/usr/bin/env python3
"""The rooms' rules, checked over every source file: dependencies point one way, from the window
down; no room includes another room's internal/ headers; the plain C++ rooms use no Qt.

Run by CTest as test_layering; prints every broken rule with the file and line, and exits 1."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# What each room may include besides itself. Rooms not listed (tests, bench, fuzz, tools) may use
# every room's public headers.
MAY_USE = {
    "files": set(),
    "settings": {"files"},
    "file_actions": {"files"},
    "pictures": {"files"},
    "desktop": {"files"},
    "folder_picker": {"desktop", "files"},
    "external_programs": {"desktop", "files"},
    "compare": {"pictures", "desktop", "files"},
    "window": {"files", "settings", "file_actions", "pictures", "desktop", "folder_picker",
               "external_programs", "compare"},
    "app": {"files", "settings", "file_actions", "pictures", "desktop", "folder_picker",
            "external_programs", "compare", "window"},
}
ROOMS = set(MAY_USE) | {"tests", "bench", "fuzz", "tools"}
# Plain C++: built and tested for Windows without Qt. files/qt_text.* is the one boundary.
PLAIN = {"files", "settings", "file_actions"}
QT_BOUNDARY = {"files/qt_text.h", "files/qt_text.cpp"}
# Plain C++ files of rooms that also hold Qt code: built and tested for Windows without Qt.
PLAIN_FILES = {"compare/compare_zoom.h", "compare/compare_zoom.cpp"}

PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)>")


def problems_of(path: pathlib.Path):
    relative = path.relative_to(ROOT).as_posix()
    room = relative.split("/", 1)[0]
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        where = f"{relative}:{number}"
        if m := PROJECT_INCLUDE.match(line):
            target = m.group(1)
            parts = target.split("/")
            target_room = parts[0] if len(parts) > 1 else room
            if "internal" in parts[1:] and target_room != room:
                yield f"{where}: includes {target_room}/'s internal header {target}"
            if target_room in ROOMS and target_room != room and room in MAY_USE \
                    and target_room not in MAY_USE[room]:
                yield f"{where}: {room}/ may not use {target_room}/ ({target})"
        if room in PLAIN and relative not in QT_BOUNDARY and SYSTEM_INCLUDE.match(line):
            yield f"{where}: {room}/ is plain C++ but includes Qt ({line.strip()})"
        if relative in PLAIN_FILES:
            m = PROJECT_INCLUDE.match(line)
            target = m.group(1) if m else None
            if SYSTEM_INCLUDE.match(line) or (target and target not in PLAIN_FILES
                                              and target.split("/")[0] not in PLAIN):
                yield f"{where}: {relative} is plain C++ but includes {line.strip()}"


def main():
    sources = [p for p in ROOT.rglob("*") if p.suffix in (".h", ".cpp", ".in")
               and p.is_file() and p.relative_to(ROOT).parts[0] in ROOMS]
    found = [problem for path in sorted(sources) for problem in problems_of(path)]
    for problem in found:
        print(problem)
    print(f"{len(sources)} files checked, {len(found)} broken rules")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
