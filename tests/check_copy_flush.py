#!/usr/bin/env python3
"""A copy's bytes are on the disk before the copy takes the destination's name, and the new name
is on the disk after: watched in the system calls of a real copy, under strace.

Runs one copy test of test_file_actions under `strace -f` and reads what the program asked of
the kernel: the temporary file it wrote must be flushed (fsync or fdatasync) before the rename
that puts it in place, and the destination's folder flushed after that rename. A power cut
between the rename and a flush that never came would leave an empty or torn headshot.
"""
import re
import subprocess
import sys
import os
import tempfile

TEST = "FileActionsTest.CopyReplacesTheCounterpartAndFillsTheAdditionalFolder"


def main(program):
    with tempfile.NamedTemporaryFile(mode="r", suffix=".strace") as log:
        subprocess.run(
            ["strace", "-f", "-qq", "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
             "-o", log.name, program, "--gtest_filter=" + TEST],
            check=True, stdout=subprocess.DEVNULL,
            # LeakSanitizer cannot work under a tracer; the other checks stay on.
            env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        lines = log.read().splitlines()

    open_fd = {}  # descriptor -> path, as opened
    temporaries = {}  # temporary path -> flushed yet
    folders = {}  # descriptor of an opened folder -> path
    pending = []  # folders whose rename still waits for a flush of the folder
    renames = 0
    problems = []
    for line in lines:
        call = re.match(r"\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
        if not call:
            continue
        name, args, result = call.group(1), call.group(2), int(call.group(3))
        if result < 0:
            continue
        quoted = re.findall(r'"((?:[^"\\]|\\.)*)"', args)
        if name == "openat" and quoted:
            path = quoted[0]
            open_fd[result] = path
            if "O_DIRECTORY" in args:
                folders[result] = path
            else:
                folders.pop(result, None)
            if re.search(r"\.lunetra-\w{6}\.tmp$", path):
                temporaries[path] = False
        elif name in ("fsync", "fdatasync"):
            fd = int(re.match(r"\s*(\d+)", args).group(1))
            path = open_fd.get(fd)
            if path in temporaries:
                temporaries[path] = True
            if fd in folders:
                pending = [p for p in pending if p != folders[fd]]
        elif name.startswith("rename") and len(quoted) >= 2:
            source, target = quoted[0], quoted[-1]
            if source in temporaries:
                renames += 1
                if not temporaries[source]:
                    problems.append(f"{source} was renamed to {target} before it was flushed")
                pending.append(target.rsplit("/", 1)[0])
    if renames == 0:
        problems.append("no copy renamed a temporary file into place: the test watched nothing")
    for folder in pending:
        problems.append(f"the folder {folder} was not flushed after a copy was renamed into it")
    if problems:
        print("\n".join(problems))
        return 1
    print(f"{renames} copies: each flushed before its rename, each folder flushed after it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
