#!/usr/bin/env python3
"""The rooms' rules, read from the CMake targets and checked over every source file.

The CMake links are the one statement of the layering: a room may include another room's headers
only where one of its targets links one of the other's, directly or through others; the rooms'
links form no cycle; no room includes another room's internal/ headers; and a target that links no
Qt, directly or through others, is plain C++: its files include no Qt and no file that is not plain
itself.

Run by CTest as test_layering; prints every broken rule with the file and line, and exits 1."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# Rooms that hold no part of the program: they may use every room's public headers.
FREE = {"tests", "bench", "fuzz", "tools"}

PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)>")
COMMAND = re.compile(r"\b(add_library|add_executable|target_sources|target_link_libraries)\s*\(",
                     re.IGNORECASE)
KEYWORDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE", "WIN32"}


def commands(text):
    """(command, arguments) of the commands that matter here, comments left out."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in COMMAND.finditer(text):
        depth, end = 1, m.end()
        while depth and end < len(text):
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        yield m.group(1).lower(), text[m.end():end - 1].split()


def read_targets():
    """Each target's room, sources (relative to the root) and links."""
    room_of, sources, links = {}, {}, {}
    for listing in sorted(ROOT.glob("*/CMakeLists.txt")):
        room = listing.parent.name
        for command, args in commands(listing.read_text()):
            if not args:
                continue
            name, rest = args[0], [a for a in args[1:] if a not in KEYWORDS and "$" not in a]
            if command in ("add_library", "add_executable"):
                room_of[name] = room
                sources.setdefault(name, set())
                links.setdefault(name, set())
            if command in ("add_library", "add_executable", "target_sources"):
                sources.setdefault(name, set()).update(
                    f"{room}/{s}" for s in rest if s.endswith((".cpp", ".h")))
            if command == "target_link_libraries":
                links.setdefault(name, set()).update(rest)
    return room_of, sources, links


def reach(links, start):
    seen, todo = set(), [start]
    while todo:
        for nxt in links.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def layering():
    room_of, sources, links = read_targets()
    may_use, qt_targets = {}, set()
    for target, room in room_of.items():
        reached = reach(links, target)
        if any(r.startswith("Qt6::") for r in reached):
            qt_targets.add(target)
        if room not in FREE:
            may_use.setdefault(room, set()).update(
                room_of[r] for r in reached if r in room_of and room_of[r] != room)
    # Files by the target that builds them; a header goes with its .cpp, and one without a .cpp
    # of its own is plain wherever its room has a plain target.
    qt_files, plain_files = set(), set()
    for target, files in sources.items():
        for f in files:
            (qt_files if target in qt_targets else plain_files).add(f)
    rooms_with_plain = {room_of[t] for t in room_of if t not in qt_targets}
    return room_of, may_use, qt_files, plain_files, rooms_with_plain


def is_plain(relative, qt_files, plain_files, rooms_with_plain):
    stem = relative.rsplit(".", 1)[0]
    if any(f"{stem}.{e}" in qt_files for e in ("cpp", "h")):
        return False
    if any(f"{stem}.{e}" in plain_files for e in ("cpp", "h")):
        return True
    return relative.split("/", 1)[0] in rooms_with_plain


def cycles(may_use):
    found = []
    for room, uses in sorted(may_use.items()):
        for other in sorted(uses):
            if room in may_use.get(other, set()) and room < other:
                found.append(f"CMake links: {room}/ and {other}/ use each other")
    return found


def problems_of(path, rooms, may_use, plain):
    relative = path.relative_to(ROOT).as_posix()
    room = relative.split("/", 1)[0]
    is_plain_file = plain(relative)
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        where = f"{relative}:{number}"
        if m := PROJECT_INCLUDE.match(line):
            target = m.group(1)
            parts = target.split("/")
            target_room = parts[0] if len(parts) > 1 else room
            if "internal" in parts[1:] and target_room != room:
                yield f"{where}: includes {target_room}/'s internal header {target}"
            if target_room in rooms and target_room != room and room not in FREE \
                    and target_room not in may_use.get(room, set()):
                yield f"{where}: {room}/ links nothing of {target_room}/ ({target})"
            if is_plain_file and target_room in rooms and len(parts) > 1 and not plain(target):
                yield f"{where}: {relative} is plain C++ but includes {target}"
        if is_plain_file and SYSTEM_INCLUDE.match(line):
            yield f"{where}: {relative} is plain C++ but includes Qt ({line.strip()})"


def main():
    room_of, may_use, qt_files, plain_files, rooms_with_plain = layering()
    rooms = set(room_of.values()) | FREE

    def plain(relative):
        if relative.split("/", 1)[0] in FREE:
            return False
        return is_plain(relative, qt_files, plain_files, rooms_with_plain)

    sources = [p for p in ROOT.rglob("*") if p.suffix in (".h", ".cpp", ".in")
               and p.is_file() and p.relative_to(ROOT).parts[0] in rooms
               and "build" not in p.relative_to(ROOT).parts]
    found = cycles(may_use)
    found += [problem for path in sorted(sources)
              for problem in problems_of(path, rooms, may_use, plain)]
    for problem in found:
        print(problem)
    for room in sorted(may_use):
        print(f"{room}/ uses {', '.join(sorted(may_use[room])) or 'no other room'}")
    print(f"{len(sources)} files checked, {len(found)} broken rules")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
