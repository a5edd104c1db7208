#!/usr/bin/env python3
"""Lunetra on a real desktop: the built program under Xvfb and openbox, driven with real mouse
clicks and key presses (xdotool), checked by what a user would find on disk and in Settings.ini,
with screenshots of the window for a person to look at.

    run_e2e.py --program build/test/bin/lunetra --photos build/test/tools/lunetra_demo_photos
               --out build/test/e2e --suppressions tests/sanitizer-leaks.supp ...
               --asan-options ... --lsan-options ... --ubsan-options ...

Steps that need a feature still being built are listed in PENDING below and are skipped (and
said so) until the feature lands; --run-pending runs them anyway."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import PATIENCE, Failure, XSession, wait_for  # noqa: E402

# Features whose steps are not live yet: "images" (list click, F5, pair shown), "actions" (copy,
# delete, remove identical), "external" (image editor). A step runs only when none of its
# features is pending.
PENDING = set()

TITLE = "Lunetra v0.0.1"
PICKER_TITLE = "Set folder for existing headshots:"
ERROR_TITLE = "Lunetra"


def twips(value, scale):
    """Window layout positions are in twips, 15 to a pixel, times the display scale."""
    return value / 15 * scale


# Centres of the controls the scenario clicks, in twips from the client area's top left.
def centre(left, top, width, height):
    return (left + width / 2, top + height / 2)


COPY_BUTTON = centre(4920, 2040, 1575, 495)
EDIT_BUTTON = centre(4920, 2880, 1575, 495)
REMOVE_IDENTICALS_BUTTON = centre(11760, 6000, 1815, 495)
FIRST_LIST_ENTRY = (11400 + 600, 480 + 150)  # well inside the first row at any font size
# Inside the Browse Image button, around its caption: greyed while the controls are paused.
BROWSE_CAPTION = (4920 + 150, 5040 + 90, 1575 - 300, 495 - 180)


def crlf(lines):
    return "\r\n".join(lines).encode()


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Photos:
    """Real JPEG files made by the project's photo generator."""

    def __init__(self, generator, env):
        self.generator = generator
        self.env = env

    def make(self, path, width, height, orientation=1, variant=0):
        result = subprocess.run(
            [self.generator, "photo", path, str(width), str(height), str(orientation),
             str(variant)], env=self.env, capture_output=True, timeout=PATIENCE)
        if result.returncode != 0:
            raise Failure(f"could not make {path}: {result.stderr.decode()}")
        return read(path)


class Scenario:
    def __init__(self, args):
        self.args = args
        self.skipped = []
        self.passed = []
        self.root = tempfile.mkdtemp(prefix="lunetra-e2e-")
        os.makedirs(args.out, exist_ok=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                   ASAN_OPTIONS=f"{args.asan_options}:detect_leaks=0")
        env["XDG_RUNTIME_DIR"] = self.private_folder("runtime")
        self.photos = Photos(args.photos, env)
        self.suppressions = os.path.join(self.root, "leaks.supp")
        with open(self.suppressions, "wb") as out:
            for part in args.suppressions:
                out.write(read(part) + b"\n")

    def private_folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, 0o700)
        return path

    # Steps.

    def step(self, name, features=()):
        """Runs the decorated step now, or tells that it waits for a feature."""
        waiting = sorted(set(features) & PENDING) if not self.args.run_pending else []

        def run(body):
            if waiting:
                self.skipped.append(name)
                print(f"SKIP  {name}  (waits for: {', '.join(waiting)})", flush=True)
                return body
            started = time.monotonic()
            try:
                body()
            except Failure as failure:
                raise Failure(f"{name}: {failure}") from None
            self.passed.append(name)
            print(f"ok    {name}  ({time.monotonic() - started:.1f} s)", flush=True)
            return body
        return run

    def start(self, session, program_folder, cwd, tag, **env):
        """Starts the copied program the way a person does, from a folder of their choice."""
        program = session.start_program(
            [os.path.join(program_folder, "lunetra")], cwd,
            os.path.join(self.args.out, f"lunetra-{tag}.log"),
            LUNETRA_REPORT_READY="1",
            XDG_RUNTIME_DIR=self.private_folder(f"runtime-{tag}"),
            ASAN_OPTIONS=f"{self.args.asan_options}:detect_odr_violation=0",
            LSAN_OPTIONS=f"{self.args.lsan_options}:suppressions={self.suppressions}",
            UBSAN_OPTIONS=self.args.ubsan_options,
            **env)
        self.programs.append(program)
        return program

    def program_folder(self, name, settings=None):
        """A program folder of its own: a copy of the built executable, and its Settings.ini."""
        folder = self.private_folder(name)
        shutil.copy2(self.args.program, os.path.join(folder, "lunetra"))
        if settings is not None:
            with open(os.path.join(folder, "Settings.ini"), "wb") as f:
                f.write(settings)
        return folder

    def expect_no_error_box(self, session, program):
        boxes = session.find_windows(program, ERROR_TITLE)
        if boxes:
            path = os.path.join(self.args.out, "lunetra-error-box.png")
            session.screenshot(boxes[0], path)
            raise Failure(f"the program showed an error message (screenshot: {path})")

    def close_through_window_manager(self, session, program, window):
        # Alt+F4 is openbox's close: it sends WM_DELETE_WINDOW, as the close box does.
        session.wait_for_window_manager_keys()
        session.activate(window)
        session.key("alt+F4")
        # The window goes first; then the program shuts down, and in the sanitizer build it ends
        # with a leak check of its whole memory. Waiting for each tells which one did not come.
        try:
            session.wait_until_gone(program, TITLE)
        except Failure as failure:
            screen = os.path.join(self.args.out, "lunetra-not-closed.png")
            raise Failure(f"{failure}; {session.describe_screen(screen)}; the program "
                          f"{program.describe_stuck()}") from None
        code = program.wait_for_exit(PATIENCE)
        if code != 0:
            raise Failure(f"the program ended with exit code {code}:\n{program.errors()[-4000:]}")

    def wait_until_controls_back(self, session, window, before):
        """A task that takes a while (deleting, removing identical files) pauses the window's
        controls, and keys and clicks meanwhile are ignored, for a person as for this test. So
        the next step waits, as a person does, until the window shows the outcome with its
        controls back: changed from `before`, taken before the task, and settled, with the
        Browse Image button as it was then."""
        caption = [round(twips(v, 1)) for v in BROWSE_CAPTION]
        last = [None]

        def back():
            now = session.picture(window)
            settled = now == last[0]
            last[0] = now
            return settled and now != before and now.region(*caption) == before.region(*caption)
        wait_for(back, PATIENCE, "the window to show the outcome with its controls back",
                 interval=0.15)

    def stable_screenshot(self, session, window, path, before=None):
        """A screenshot once the window has changed from `before` and stopped changing."""
        last = [session.screenshot(window, path)]

        def settled():
            shot = session.screenshot(window, path)
            same = shot == last[0] and shot != before
            last[0] = shot
            return same
        wait_for(settled, PATIENCE, "the window to settle", interval=0.15)
        return last[0]

    # The scenarios.

    def first_start(self):
        """No Settings.ini: the folder picker comes first, and the path is typed in."""
        headshots = self.private_folder("first/headshots")
        photos = self.private_folder("first/new")
        self.photos.make(os.path.join(photos, "anna.jpg"), 300, 400)
        folder = self.program_folder("first/program")
        settings = os.path.join(folder, "Settings.ini")
        with XSession(self.private_folder("first/x")) as session:
            program = self.start(session, folder, photos, "first-start")

            @self.step("first start: the folder picker asks, the typed folder is stored")
            def _():
                picker = session.wait_for_window(program, PICKER_TITLE)
                session.activate(picker)
                session.key("ctrl+a")
                session.type_text(headshots)
                session.key("Return")
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                if session.find_windows(program, PICKER_TITLE):
                    raise Failure("the folder picker is still open beside the window")
                expected = crlf(["[Main]", f"HeadshotFolder={headshots}", "AskOnDelete=-1"])
                wait_for(lambda: read(settings) == expected, PATIENCE,
                         "Settings.ini after start-up")
                self.first_window = window
                session.screenshot(window, os.path.join(self.args.out, "lunetra-start.png"))

            @self.step("first start: closing through the window manager stores the shut-down keys")
            def _():
                self.close_through_window_manager(session, program, self.first_window)
                expected = crlf(["[Main]", f"HeadshotFolder={headshots}", "AskOnDelete=-1",
                                 "NoResizeImageLeft=0", "NoResizeImageRight=0", "LastFolder=",
                                 "CheckAlsoCopy=0"])
                got = read(settings)
                if got != expected:
                    raise Failure(f"Settings.ini after closing:\n{got!r}\nexpected:\n{expected!r}")

    def daily_work(self):
        """A stored Settings.ini, and a day's work: show, replace, delete, F5, remove identical,
        edit, close."""
        base = self.private_folder("work")
        heads = self.private_folder("work/headshots")
        photos = self.private_folder("work/new photos")  # a blank in the path on purpose
        extra = self.private_folder("work/also here")
        mk = self.photos.make
        # New photos: anna is stored turned (EXIF 6) and replaces an older one; bert is byte for
        # byte his headshot; carl differs from his; dora and emil are new.
        new = {
            "anna.jpg": mk(os.path.join(photos, "anna.jpg"), 600, 800, 6, 2),
            "bert.jpg": mk(os.path.join(photos, "bert.jpg"), 450, 600, 1, 2),
            "carl.jpg": mk(os.path.join(photos, "carl.jpg"), 500, 700, 3, 2),
            "dora.jpg": mk(os.path.join(photos, "dora.jpg"), 640, 480, 1, 2),
            "emil.jpg": mk(os.path.join(photos, "emil.jpg"), 400, 600, 1, 2),
        }
        old = {
            "anna.jpg": mk(os.path.join(heads, "anna.jpg"), 360, 480, 1, 1),
            "carl.jpg": mk(os.path.join(heads, "carl.jpg"), 300, 420, 1, 1),
            "olga.jpg": mk(os.path.join(heads, "olga.jpg"), 300, 400, 1, 1),
        }
        shutil.copyfile(os.path.join(photos, "bert.jpg"), os.path.join(heads, "bert.jpg"))
        old["bert.jpg"] = new["bert.jpg"]

        # The image editor: a script that writes down the arguments it was given.
        editor = os.path.join(base, "editor.sh")
        editor_log = os.path.join(base, "editor-arguments.txt")
        with open(editor, "w") as f:
            f.write(f"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '{editor_log}.part'\n"
                    f"mv '{editor_log}.part' '{editor_log}'\n")
        os.chmod(editor, 0o755)

        stored = ["[Main]", f"HeadshotFolder={heads}", "AskOnDelete=1", f"ImageEditor={editor}",
                  f"AdditionalCopyFolder={extra}", "CheckAlsoCopy=1", f"LastFolder={photos}"]
        folder = self.program_folder("work/program", crlf(stored))
        settings = os.path.join(folder, "Settings.ini")
        after_start = [line if line != "AskOnDelete=1" else "AskOnDelete=-1" for line in stored]

        def files(path):
            return {name: read(os.path.join(path, name)) for name in sorted(os.listdir(path))}

        def expect_files(path, expected, what):
            got = files(path)
            if got != expected:
                def describe(d):
                    return {k: f"{len(v)} bytes" for k, v in d.items()}
                raise Failure(f"{what}: found {describe(got)}, expected {describe(expected)}")

        with XSession(self.private_folder("work/x")) as session:
            program = self.start(session, folder, base, "work")
            state = {}

            @self.step("stored settings: the window opens on the last folder, no question asked")
            def _():
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                if session.find_windows(program, PICKER_TITLE):
                    raise Failure("the folder picker came up although the folder exists")
                self.expect_no_error_box(session, program)
                got = read(settings)
                if got != crlf(after_start):
                    raise Failure(f"Settings.ini after start-up:\n{got!r}")
                session.activate(window)
                state["window"] = window
                state["empty"] = session.screenshot(
                    window, os.path.join(self.args.out, "lunetra-window.png"))

            @self.step("a click on a list entry shows the pair", ["images"])
            def _():
                window = state["window"]
                session.click(window, *(twips(v, 1) for v in FIRST_LIST_ENTRY))
                self.stable_screenshot(session, window,
                                       os.path.join(self.args.out, "lunetra-pair.png"),
                                       before=state["empty"])
                self.expect_no_error_box(session, program)
                expect_files(photos, new, "the new photos after showing a pair")
                expect_files(heads, old, "the headshots after showing a pair")

            @self.step("<< Replace Image copies the new photo over its headshot and into the "
                       "second folder", ["images", "actions"])
            def _():
                session.click(state["window"], *(twips(v, 1) for v in COPY_BUTTON))
                wait_for(lambda: read(os.path.join(heads, "anna.jpg")) == new["anna.jpg"], PATIENCE,
                         "anna.jpg to be copied over its headshot")
                wait_for(lambda: os.path.exists(os.path.join(extra, "anna.jpg")), PATIENCE,
                         "anna.jpg in the second folder")
                self.expect_no_error_box(session, program)
                old["anna.jpg"] = new["anna.jpg"]
                expect_files(heads, old, "the headshots after the copy")
                expect_files(extra, {"anna.jpg": new["anna.jpg"]}, "the second folder")
                expect_files(photos, new, "the new photos after the copy")

            @self.step("the Delete key deletes the selected photo once the question is answered "
                       "Yes, and nothing on No", ["images", "actions"])
            def _():
                # The copy leaves the keyboard in the list; End moves to emil.jpg and shows it.
                session.key("End")
                session.key("Delete")
                # Keys go to the window with the focus, which a new box gets only when the
                # window manager comes round to it: each key waits for its window to be active.
                box = session.wait_for_window(program, "Delete Images")
                session.activate(box)
                session.key("Escape")  # No
                session.wait_until_gone(program, "Delete Images")
                session.activate(state["window"])
                before = session.picture(state["window"])
                session.key("Delete")
                box = session.wait_for_window(program, "Delete Images")
                expect_files(photos, new, "the new photos after answering No")
                session.activate(box)
                session.key("Return")  # Yes, the default
                wait_for(lambda: not os.path.exists(os.path.join(photos, "emil.jpg")), PATIENCE,
                         "emil.jpg to be deleted")
                self.wait_until_controls_back(session, state["window"], before)
                del new["emil.jpg"]
                expect_files(photos, new, "the new photos after the deletion")
                expect_files(heads, old, "the headshots after the deletion")
                self.expect_no_error_box(session, program)

            @self.step("F5 shows a photo added from outside", ["images", "actions"])
            def _():
                new["zora.jpg"] = mk(os.path.join(photos, "zora.jpg"), 480, 640, 8, 2)
                session.activate(state["window"])
                session.key("F5")
                # zora.jpg is last in the list now: End shows it, and the copy button copies it.
                session.key("End")
                session.click(state["window"], *(twips(v, 1) for v in COPY_BUTTON))
                wait_for(lambda: os.path.exists(os.path.join(heads, "zora.jpg")), PATIENCE,
                         "zora.jpg to be copied (it is in the list only after F5)")
                old["zora.jpg"] = new["zora.jpg"]
                expect_files(heads, old, "the headshots after copying zora.jpg")
                self.expect_no_error_box(session, program)

            @self.step("Remove Identical Files removes exactly the photos identical to their "
                       "headshot", ["images", "actions"])
            def _():
                before = session.picture(state["window"])
                session.click(state["window"], *(twips(v, 1) for v in REMOVE_IDENTICALS_BUTTON))
                box = session.wait_for_window(program, "Removal of images")
                session.activate(box)
                session.key("Return")  # Yes, the default
                identical = ["anna.jpg", "bert.jpg", "zora.jpg"]
                wait_for(lambda: not any(os.path.exists(os.path.join(photos, n))
                                         for n in identical), PATIENCE,
                         "the identical photos to go")
                self.wait_until_controls_back(session, state["window"], before)
                for name in identical:
                    del new[name]
                expect_files(photos, new, "the new photos after removing identical ones")
                expect_files(heads, old, "the headshots after removing identical ones")
                self.expect_no_error_box(session, program)

            @self.step("Edit Right Image starts the stored editor with the photo as one argument",
                       ["images", "external"])
            def _():
                session.click(state["window"], *(twips(v, 1) for v in FIRST_LIST_ENTRY))
                session.click(state["window"], *(twips(v, 1) for v in EDIT_BUTTON))
                wait_for(lambda: os.path.exists(editor_log), PATIENCE, "the editor to be started")
                got = read(editor_log).decode()
                shown = sorted(new)[0]
                if got != os.path.join(photos, shown) + "\n":
                    raise Failure(f"the editor got the arguments {got.splitlines()!r}")
                self.expect_no_error_box(session, program)

            @self.step("closing through the window manager stores the shut-down keys")
            def _():
                self.close_through_window_manager(session, program, state["window"])
                expected = after_start + ["NoResizeImageLeft=0", "NoResizeImageRight=0"]
                got = read(settings)
                if got != crlf(expected):
                    raise Failure(f"Settings.ini after closing:\n{got!r}\n"
                                  f"expected:\n{crlf(expected)!r}")
                expect_files(heads, old, "the headshots at the end")
                expect_files(photos, new, "the new photos at the end")

    def double_scale(self):
        """The same window at 200 % display scale, for a person to look at."""
        heads = self.private_folder("scaled/headshots")
        photos = self.private_folder("scaled/new")
        self.photos.make(os.path.join(photos, "anna.jpg"), 600, 800, 6, 2)
        self.photos.make(os.path.join(heads, "anna.jpg"), 360, 480, 1, 1)
        folder = self.program_folder("scaled/program", crlf(
            ["[Main]", f"HeadshotFolder={heads}", "AskOnDelete=-1", f"LastFolder={photos}"]))
        # Twice the pixels need a screen that holds the doubled window.
        with XSession(self.private_folder("scaled/x"), screen="2560x1600x24") as session:
            program = self.start(session, folder, photos, "scaled", QT_SCALE_FACTOR="2")
            state = {}

            @self.step("200 %: the window opens")
            def _():
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                state["window"] = window
                state["empty"] = session.screenshot(
                    window, os.path.join(self.args.out, "lunetra-window-200.png"))

            @self.step("200 %: a click on a list entry shows the pair", ["images"])
            def _():
                session.activate(state["window"])
                session.click(state["window"], *(twips(v, 2) for v in FIRST_LIST_ENTRY))
                self.stable_screenshot(session, state["window"],
                                       os.path.join(self.args.out, "lunetra-pair-200.png"),
                                       before=state["empty"])
                self.expect_no_error_box(session, program)

            @self.step("200 %: closing through the window manager")
            def _():
                self.close_through_window_manager(session, program, state["window"])

    def run(self):
        self.programs = []
        try:
            self.first_start()
            self.daily_work()
            self.double_scale()
        finally:
            for program in self.programs:
                program.stop()
            if not self.args.keep:
                shutil.rmtree(self.root, ignore_errors=True)
        print(f"\n{len(self.passed)} steps passed; screenshots in {self.args.out}")
        if self.skipped:
            print(f"{len(self.skipped)} steps wait for features still being built "
                  f"({', '.join(sorted(PENDING))})")


class Tee:
    """A stream that also writes into a file."""

    def __init__(self, stream, file):
        self.stream, self.file = stream, file

    def write(self, text):
        self.file.write(text)
        return self.stream.write(text)

    def flush(self):
        self.file.flush()
        self.stream.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built lunetra executable")
    parser.add_argument("--photos", required=True, help="the lunetra_demo_photos generator")
    parser.add_argument("--out", required=True, help="folder for screenshots and logs")
    parser.add_argument("--suppressions", action="append", default=[],
                        help="LeakSanitizer suppression files (for system libraries)")
    # The test programs carry these built in; the real program gets them from its environment.
    parser.add_argument("--asan-options", required=True, help="AddressSanitizer's settings")
    parser.add_argument("--lsan-options", required=True, help="LeakSanitizer's settings")
    parser.add_argument("--ubsan-options", required=True,
                        help="UndefinedBehaviorSanitizer's settings")
    parser.add_argument("--run-pending", action="store_true",
                        help="also run the steps of features still being built")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    args = parser.parse_args()
    # The run's account stays beside its screenshots and logs, also when nobody kept the output.
    os.makedirs(args.out, exist_ok=True)
    account = open(os.path.join(args.out, "e2e.log"), "w")
    sys.stdout, sys.stderr = Tee(sys.stdout, account), Tee(sys.stderr, account)
    try:
        Scenario(args).run()
    except Failure as failure:
        print(f"FAIL  {failure}", file=sys.stderr)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
