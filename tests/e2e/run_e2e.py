#!/usr/bin/env python3
"""Lunetra on a real desktop: the built program under Xvfb and openbox, driven with real mouse
clicks and key presses (xdotool), checked by what a user would find on disk and in Settings.ini,
with screenshots of the window for a person to look at; and its window read over AT-SPI, as a
screen reader reads it.

    run_e2e.py --program build/test/bin/lunetra --photos build/test/tools/lunetra_demo_photos
               --stand-in build/test/tests/lunetra_stand_in
               --out build/test/e2e --suppressions tests/sanitizer-leaks.supp ...
               --asan-options ... --lsan-options ... --ubsan-options ...

With --wine PREFIX the same scenario runs the Windows program folder (--program
build/windows/Lunetra) under wine in that prefix, with the Windows photo maker and stand-in."""

import argparse
import concurrent.futures
import contextlib
import hashlib
import os
import shutil
import subprocess
import sys
import time
import traceback

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility import AccessibilityBus  # noqa: E402
from targets import Linux, Wine  # noqa: E402
from xsession import PATIENCE, Failure, XSession, wait_for  # noqa: E402


TITLE = "Lunetra v0.0.1"
PICKER_TITLE = "Set folder for existing headshots:"
ERROR_TITLE = "Lunetra"
UNDO_FOLDER = ".lunetra-undo"  # where a session keeps what it replaced or deleted, until it closes


def twips(value, scale):
    """Window layout positions are in twips, 15 to a pixel, times the display scale."""
    return value / 15 * scale


# Centres of the controls the scenario clicks, in twips from the client area's top left.
def centre(left, top, width, height):
    return (left + width / 2, top + height / 2)


COPY_BUTTON = centre(4920, 2040, 1575, 495)
PICTURE_NEW = centre(7080, 480, 4000, 2000)  # the top of the right picture, whatever its height
EDIT_BUTTON = centre(4920, 2880, 1575, 495)
REMOVE_IDENTICALS_BUTTON = centre(11760, 6000, 1815, 495)
FIRST_LIST_ENTRY = (11400 + 600, 480 + 150)  # well inside the first row at any font size
# The controls that Tab stops at, in the window's tab order, by their accessible names (the copy
# button as it reads with a pair shown whose headshot exists). The pictures take no focus and
# "Highlight completely new images" is hidden.
TAB_ORDER = ["Browse Image", "<< Replace Image", "New photos", "Edit Right Image", "Reload Image",
             "Set Headshot Folder", "Do not resize the left picture", "also copy to...",
             "Folder the photos are also copied to", "Do not resize the right picture",
             "Open Right Image", "Remove Identical Files"]
BUTTON_KEYS = {"Browse Image": "Alt+B", "<< Replace Image": "Alt+R", "Edit Right Image": "Alt+E",
               "Reload Image": "Alt+L", "Set Headshot Folder": "Alt+H",
               "Open Right Image": "Alt+O", "Remove Identical Files": "Alt+I"}
# Inside the Browse Image button, around its caption: greyed while the controls are paused.
BROWSE_CAPTION = (4920 + 150, 5040 + 90, 1575 - 300, 495 - 180)
# The two pictures with their size labels above them, as rectangles: the headshot's on the left,
# the new photo's on the right, down to where a tall picture reaches. The labels are empty
# until a pair is shown.
PAIR_SIDES = ((0, 0, 4200, 6900), (7000, 0, 4400, 6900))
SIZE_LABELS = ((240, 120, 3615, 255), (7200, 120, 3855, 255))
# A held key's repeats, as a desktop's keyboard settings commonly send them: 30 a second.
KEY_REPEAT_MS = 33


def crlf(lines, encoding="utf-8"):
    return "\r\n".join(lines).encode(encoding)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Photos:
    """Real JPEG files made by the project's photo generator."""

    def __init__(self, target, env):
        self.target = target
        self.env = env

    def make(self, path, width, height, orientation=1, variant=0, grain=0):
        """A portrait photo; with a grain, as noisy as a camera's, and as large and slow to
        decode as its photos are."""
        numbers = (width, height, orientation, variant) + ((grain,) if grain else ())
        result = subprocess.run(
            self.target.photo_command(path, *numbers), env=self.env,
            capture_output=True, timeout=PATIENCE)
        if result.returncode != 0:
            raise Failure(f"could not make {path}: {result.stderr.decode()}")
        return read(path)

    def make_all(self, photos, jobs):
        """Makes each of `photos`, the arguments of make(), `jobs` at a time."""
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for made in [pool.submit(self.make, *photo) for photo in photos]:
                made.result()


class Scenario:
    def __init__(self, args):
        self.args = args
        self.passed = []
        self.target = Wine(args) if args.wine_prefix else Linux(args)
        self.current_session = None
        self.root = self.target.root
        os.makedirs(args.out, exist_ok=True)
        self.photos = Photos(self.target, self.target.photo_environment(self.private_folder))

    def path(self, path):
        """A path as the program sees it."""
        return self.target.path(path)

    def settings(self, lines):
        """Settings.ini's bytes as the program writes them."""
        return crlf(lines, self.target.encoding)

    def private_folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, 0o700)
        return path

    # Steps.

    def step(self, name):
        """Runs the decorated step now, naming it in what is printed."""

        def run(body):
            started = time.monotonic()
            try:
                body()
            except Failure as failure:
                self.screenshot_of_failure()
                raise Failure(f"{name}: {failure}") from None
            self.passed.append(name)
            print(f"ok    {name}  ({time.monotonic() - started:.1f} s)", flush=True)
            return body
        return run

    def start(self, session, program_folder, cwd, tag, **env):
        """Starts the copied program the way a person does, from a folder of their choice."""
        program = session.start_program(
            self.target.command(program_folder), cwd,
            os.path.join(self.args.out, f"lunetra-{tag}.log"),
            LUNETRA_REPORT_READY="1",
            **self.target.environment(self.private_folder, tag),
            **env)
        self.programs.append(program)
        return program

    @contextlib.contextmanager
    def session(self, name, **options):
        """A private desktop. On wine the prefix's processes end before it and with it: wine's
        desktop process, which the first program started (a photo maker with no display), holds
        the display for every program after it."""
        self.target.session_ended()
        try:
            with XSession(self.private_folder(name), **options) as session:
                self.current_session = session
                yield session
        finally:
            self.current_session = None
            self.target.session_ended()

    def screenshot_of_failure(self):
        """The whole screen as it was when a step failed, for a person to look at."""
        if self.current_session is not None:
            try:
                self.current_session.screenshot(
                    "root", os.path.join(self.args.out, "failure.png"), frame=False)
            except Failure:
                pass

    def program_folder(self, name, settings=None):
        """A program folder of its own: a copy of the built program, and its Settings.ini."""
        folder = self.private_folder(name)
        self.target.install(folder)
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
        # Plain ASCII: xdotool's letters beyond it reach the dialog only now and then, as it
        # remaps a key for each of them (the daily work's stored folders go beyond it).
        headshots = self.private_folder("first/headshots")
        photos = self.private_folder("first/new")
        self.photos.make(os.path.join(photos, "anna.jpg"), 300, 400)
        folder = self.program_folder("first/program")
        settings = os.path.join(folder, "Settings.ini")
        pickers = self.target.picker_titles(PICKER_TITLE)
        with self.session("first/x") as session:
            program = self.start(session, folder, photos, "first-start")

            @self.step("first start: the folder picker asks, the typed folder is stored")
            def _():
                picker = wait_for(
                    lambda: next((w for t in pickers for w in session.find_windows(program, t)),
                                 None), PATIENCE, f"the folder picker {pickers[0]!r}")
                session.activate(picker)
                session.key("ctrl+a")
                session.type_text(self.path(headshots))
                session.key("Return")
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                # The window shows while start-up looks at the stored folders; the picker
                # comes over it and must be gone once answered.
                wait_for(lambda: not any(session.find_windows(program, t) for t in pickers),
                         PATIENCE, "the folder picker to close once answered")
                expected = self.settings(
                    ["[Main]", f"HeadshotFolder={self.path(headshots)}", "AskOnDelete=-1"])
                # Written once the picker's answer is in, which may come just after the
                # picker has gone from the screen.
                wait_for(lambda: os.path.exists(settings) and read(settings) == expected,
                         PATIENCE, "Settings.ini after start-up")
                self.first_window = window
                session.screenshot(window, os.path.join(self.args.out, "lunetra-start.png"))

            @self.step("first start: closing through the window manager stores the shut-down keys")
            def _():
                self.close_through_window_manager(session, program, self.first_window)
                expected = self.settings(
                    ["[Main]", f"HeadshotFolder={self.path(headshots)}", "AskOnDelete=-1",
                     "NoResizeImageLeft=0", "NoResizeImageRight=0", "LastFolder=",
                     "CheckAlsoCopy=0"])
                got = read(settings)
                if got != expected:
                    raise Failure(f"Settings.ini after closing:\n{got!r}\nexpected:\n{expected!r}")

    def daily_work(self):
        """A stored Settings.ini, and a day's work: show, replace, delete, F5, remove identical,
        edit, close."""
        base = self.private_folder("work")
        # Beyond ASCII: in Settings.ini as UTF-8 on Linux, in the ANSI code page on Windows.
        heads = self.private_folder("work/Porträts")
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

        # The image editor: the stand-in program, in a folder with a blank in its name, which
        # writes down the arguments it was given (NUL-terminated) into "arguments" in `base`.
        editor = os.path.join(self.private_folder("work/my programs"),
                              "image editor" + self.target.program_suffix)
        shutil.copy2(self.args.stand_in, editor)
        editor_log = os.path.join(base, "arguments")
        with open(os.path.join(base, "release"), "wb"):
            pass

        stored = ["[Main]", f"HeadshotFolder={self.path(heads)}", "AskOnDelete=1",
                  f"ImageEditor={self.path(editor)}", f"AdditionalCopyFolder={self.path(extra)}",
                  "CheckAlsoCopy=1", f"LastFolder={self.path(photos)}"]
        folder = self.program_folder("work/program", self.settings(stored))
        settings = os.path.join(folder, "Settings.ini")
        after_start = [line if line != "AskOnDelete=1" else "AskOnDelete=-1" for line in stored]

        def files(path):
            # What the session keeps aside for undoing is there until it closes, and checked then.
            return {name: read(os.path.join(path, name)) for name in sorted(os.listdir(path))
                    if name != UNDO_FOLDER}

        def expect_files(path, expected, what):
            got = files(path)
            if got != expected:
                def describe(d):
                    return {k: f"{len(v)} bytes" for k, v in d.items()}
                raise Failure(f"{what}: found {describe(got)}, expected {describe(expected)}")

        with self.session("work/x") as session:
            program = self.start(session, folder, base, "work",
                                 LUNETRA_STAND_IN_FOLDER=self.path(base))
            state = {}

            @self.step("stored settings: the window opens on the last folder, no question asked")
            def _():
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                if session.find_windows(program, PICKER_TITLE):
                    raise Failure("the folder picker came up although the folder exists")
                self.expect_no_error_box(session, program)
                got = read(settings)
                if got != self.settings(after_start):
                    raise Failure(f"Settings.ini after start-up:\n{got!r}")
                session.activate(window)
                state["window"] = window
                state["empty"] = session.screenshot(
                    window, os.path.join(self.args.out, "lunetra-window.png"))

            @self.step("a click on a list entry shows the pair")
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
                       "second folder")
            def _():
                session.click(state["window"], *(twips(v, 1) for v in COPY_BUTTON))
                wait_for(lambda: read(os.path.join(heads, "anna.jpg")) == new["anna.jpg"], PATIENCE,
                         "anna.jpg to be copied over its headshot")
                wait_for(lambda: os.path.exists(os.path.join(extra, "anna.jpg")), PATIENCE,
                         "anna.jpg in the second folder")
                self.expect_no_error_box(session, program)
                state["headshot before"] = old["anna.jpg"]
                old["anna.jpg"] = new["anna.jpg"]
                expect_files(heads, old, "the headshots after the copy")
                expect_files(extra, {"anna.jpg": new["anna.jpg"]}, "the second folder")
                expect_files(photos, new, "the new photos after the copy")

            @self.step("Ctrl+Z puts the old headshot back and takes the second copy away; the "
                       "Replace done again copies them anew")
            def _():
                # The copy left the keyboard in the list.
                session.activate(state["window"])
                session.key("ctrl+z")
                wait_for(lambda: read(os.path.join(heads, "anna.jpg")) == state["headshot before"],
                         PATIENCE, "the old headshot anna.jpg to be back")
                wait_for(lambda: not os.path.exists(os.path.join(extra, "anna.jpg")), PATIENCE,
                         "the second copy of anna.jpg to go")
                self.expect_no_error_box(session, program)
                expect_files(heads, dict(old, **{"anna.jpg": state["headshot before"]}),
                             "the headshots after the undo")
                expect_files(photos, new, "the new photos after the undo")
                session.click(state["window"], *(twips(v, 1) for v in COPY_BUTTON))
                wait_for(lambda: read(os.path.join(heads, "anna.jpg")) == new["anna.jpg"], PATIENCE,
                         "anna.jpg to be copied over its headshot again")
                wait_for(lambda: os.path.exists(os.path.join(extra, "anna.jpg")), PATIENCE,
                         "anna.jpg in the second folder again")
                expect_files(heads, old, "the headshots after the copy done again")

            @self.step("the Delete key deletes the selected photo once the question is answered "
                       "Yes, and nothing on No")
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

            @self.step("F5 shows a photo added from outside")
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
                       "headshot")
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

            @self.step("Edit Right Image starts the stored editor with the photo as one argument")
            def _():
                session.click(state["window"], *(twips(v, 1) for v in FIRST_LIST_ENTRY))
                session.click(state["window"], *(twips(v, 1) for v in EDIT_BUTTON))
                wait_for(lambda: os.path.exists(editor_log), PATIENCE, "the editor to be started")
                got = read(editor_log).decode()
                shown = sorted(new)[0]
                if got != self.path(os.path.join(photos, shown)) + "\0":
                    raise Failure(f"the editor got the arguments {got.split(chr(0))!r}")
                self.expect_no_error_box(session, program)

            @self.step("closing through the window manager stores the shut-down keys")
            def _():
                self.close_through_window_manager(session, program, state["window"])
                expected = after_start + ["NoResizeImageLeft=0", "NoResizeImageRight=0"]
                got = read(settings)
                if got != self.settings(expected):
                    raise Failure(f"Settings.ini after closing:\n{got!r}\n"
                                  f"expected:\n{self.settings(expected)!r}")
                expect_files(heads, old, "the headshots at the end")
                expect_files(photos, new, "the new photos at the end")
                for folder in (heads, photos, extra):
                    if os.path.exists(os.path.join(folder, UNDO_FOLDER)):
                        raise Failure(f"{UNDO_FOLDER} is left in {folder} after closing")

    def held_delete(self):
        """Delete held down on the real X server, with no question asked: its repeats come as
        the server sends them (release and press pairs with one time stamp on X11), and only the
        photo selected when it went down is deleted."""
        heads = self.private_folder("held-delete/headshots")
        photos = self.private_folder("held-delete/new")
        names = [f"photo{i:02d}.jpg" for i in range(1, 11)]
        self.photos.make_all([(os.path.join(photos, name), 300 + 10 * i, 400, 1, 2)
                              for i, name in enumerate(names)], self.target.photo_jobs)
        folder = self.program_folder("held-delete/program", self.settings(
            ["[Main]", f"HeadshotFolder={self.path(heads)}", "AskOnDelete=0",
             f"LastFolder={self.path(photos)}"]))
        with self.session("held-delete/x") as session:
            program = self.start(session, folder, photos, "held-delete")
            state = {}

            @self.step("held Delete: a click on the first of ten photos shows it")
            def _():
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                state["window"] = window
                session.activate(window)
                shot = os.path.join(self.args.out, "lunetra-held-delete.png")
                empty = session.screenshot(window, shot)
                session.click(window, *(twips(v, 1) for v in FIRST_LIST_ENTRY))
                state["first"] = self.stable_screenshot(session, window, shot, before=empty)
                self.expect_no_error_box(session, program)

            @self.step("held Delete: Delete held for 1.5 s deletes the selected photo alone")
            def _():
                window = state["window"]
                session.xdotool("keydown", "Delete")
                try:
                    time.sleep(1.5)  # the hold itself: the server repeats the key meanwhile
                finally:
                    session.xdotool("keyup", "Delete")
                # Keys are handled in turn: once End has shown the last photo, every repeat of
                # Delete before it has been handled too.
                session.key("End")
                self.stable_screenshot(
                    session, window, os.path.join(self.args.out, "lunetra-held-delete-end.png"),
                    before=state["first"])
                left = sorted(name for name in os.listdir(photos) if name != UNDO_FOLDER)
                if left != names[1:]:
                    raise Failure(f"{10 - len(left)} of the ten photos were deleted "
                                  f"({', '.join(sorted(set(names) - set(left)))}), expected "
                                  f"{names[0]} alone")
                self.expect_no_error_box(session, program)

            @self.step("held Delete: closing through the window manager")
            def _():
                self.close_through_window_manager(session, program, state["window"])

    def double_scale(self):
        """The same window at 200 % display scale, for a person to look at."""
        heads = self.private_folder("scaled/headshots")
        photos = self.private_folder("scaled/new")
        self.photos.make(os.path.join(photos, "anna.jpg"), 600, 800, 6, 2)
        self.photos.make(os.path.join(heads, "anna.jpg"), 360, 480, 1, 1)
        folder = self.program_folder("scaled/program", self.settings(
            ["[Main]", f"HeadshotFolder={self.path(heads)}", "AskOnDelete=-1",
             f"LastFolder={self.path(photos)}"]))
        scale = self.target.scaled(2)
        # Twice the pixels need a screen that holds the doubled window.
        with self.session("scaled/x", screen="2560x1600x24") as session:
            program = self.start(session, folder, photos, "scaled", **scale)
            state = {}

            @self.step("200 %: the window opens")
            def _():
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                state["window"] = window
                state["empty"] = session.screenshot(
                    window, os.path.join(self.args.out, "lunetra-window-200.png"))

            @self.step("200 %: a click on a list entry shows the pair")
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

    def compare_view(self):
        """The compare view over the real window, by keyboard and by double-click, with
        screenshots of each of its faces."""
        heads = self.private_folder("compare/headshots")
        photos = self.private_folder("compare/new")
        mk = self.photos.make
        # anna is stored turned (EXIF 6); carl has no headshot.
        new = {
            "anna.jpg": mk(os.path.join(photos, "anna.jpg"), 1500, 2000, 6, 2),
            "bert.jpg": mk(os.path.join(photos, "bert.jpg"), 1800, 2400, 1, 2),
            "carl.jpg": mk(os.path.join(photos, "carl.jpg"), 1200, 1600, 1, 2),
        }
        mk(os.path.join(heads, "anna.jpg"), 900, 1200, 1, 1)
        mk(os.path.join(heads, "bert.jpg"), 1200, 1600, 1, 1)
        folder = self.program_folder("compare/program", self.settings(
            ["[Main]", f"HeadshotFolder={self.path(heads)}", "AskOnDelete=-1",
             f"LastFolder={self.path(photos)}"]))
        self.target.scaled(1)  # back at 100 % after the 200 % scenario
        screen = (1920, 1080)
        with self.session("compare/x", screen="1920x1080x24") as session:
            program = self.start(session, folder, photos, "compare")
            state = {}

            def shot(view, name):
                return self.stable_screenshot(session, view, os.path.join(self.args.out, name))

            def view_of(name):
                return session.wait_for_window(program, f"Compare: {name}")

            @self.step("compare: Enter in the list opens the pair full screen")
            def _():
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                state["window"] = window
                session.activate(window)
                session.click(window, *(twips(v, 1) for v in FIRST_LIST_ENTRY))
                session.key("Return")
                view = view_of("anna.jpg")
                wait_for(lambda: session.size(view) == screen, PATIENCE,
                         "the view to fill the screen")
                shot(view, "lunetra-compare.png")
                self.expect_no_error_box(session, program)

            @self.step("compare: 1:1, Down to the next pair, the wipe, a pair without headshot")
            def _():
                session.key("1")
                shot(view_of("anna.jpg"), "lunetra-compare-1to1.png")
                session.key("0")
                session.key("Down")
                view = view_of("bert.jpg")
                session.key("w")
                shot(view, "lunetra-compare-wipe.png")
                session.key("w")
                session.key("Next")  # Page Down
                shot(view_of("carl.jpg"), "lunetra-compare-no-headshot.png")
                self.expect_no_error_box(session, program)

            @self.step("compare: Escape goes back to the list on the pair the view closed on")
            def _():
                session.key("Escape")
                session.wait_until_gone(program, "Compare: carl.jpg")
                # What the window acts on now is carl.jpg: its copy lands among the headshots.
                session.click(state["window"], *(twips(v, 1) for v in COPY_BUTTON))
                wait_for(lambda: os.path.exists(os.path.join(heads, "carl.jpg")), PATIENCE,
                         "carl.jpg to be copied (the entry the view closed on)")
                if read(os.path.join(heads, "carl.jpg")) != new["carl.jpg"]:
                    raise Failure("the copy among the headshots is not carl.jpg")
                self.expect_no_error_box(session, program)

            @self.step("compare: a double-click on the new picture opens it, one in it closes it")
            def _():
                session.double_click(state["window"], *(twips(v, 1) for v in PICTURE_NEW))
                view = view_of("carl.jpg")
                shot(view, "lunetra-compare-again.png")
                session.double_click(view, screen[0] * 0.7, screen[1] * 0.5)
                session.wait_until_gone(program, "Compare: carl.jpg")
                self.expect_no_error_box(session, program)

            @self.step("compare: closing through the window manager")
            def _():
                self.close_through_window_manager(session, program, state["window"])

    def accessibility(self):
        """The window as a screen reader finds it over AT-SPI: its controls' names, the pictures'
        descriptions, the focus going round in the tab order, and the buttons' keys."""
        if self.args.wine_prefix:
            print("skip  accessibility: AT-SPI is the Linux desktop's accessibility service; "
                  "a Windows program under wine offers no tree to it", flush=True)
            return
        heads = self.private_folder("a11y/headshots")
        photos = self.private_folder("a11y/new")
        self.photos.make(os.path.join(photos, "anna.jpg"), 640, 480)
        self.photos.make(os.path.join(heads, "anna.jpg"), 300, 400)
        folder = self.program_folder("a11y/program", self.settings(
            ["[Main]", f"HeadshotFolder={self.path(heads)}", "AskOnDelete=-1",
             f"LastFolder={self.path(photos)}"]))
        with self.session("a11y/x") as session, \
                AccessibilityBus(session, self.private_folder("a11y/bus")) as bus:
            program = self.start(session, folder, photos, "a11y", **bus.env)
            state = {}

            def window_node(tree):
                found = [n for n in tree.children if n.name == TITLE] if tree else []
                return found[0] if len(found) == 1 else None

            def current():
                """The window's node as it is now."""
                node = window_node(bus.tree(program))
                if node is None:
                    raise Failure(f"the window {TITLE!r} is no longer in the AT-SPI tree")
                return node

            def focused_control():
                """The one control of the window with the focused state, else None. (The list's
                current entry keeps that state when the list has lost the focus: only the
                window's own controls count.)"""
                found = [n for n in current().children if "focused" in n.states]
                return found[0] if len(found) == 1 else None

            @self.step("accessibility: the program and its window are in the AT-SPI tree")
            def _():
                state["window"] = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                try:
                    tree = wait_for(lambda: window_node(bus.tree(program)), PATIENCE,
                                    f"the window {TITLE!r} in the AT-SPI tree")
                except Failure as failure:
                    tree = bus.tree(program)
                    found = ([str(n) for n in tree.children] if tree else
                             f"no application of process {program.pid}; the registry has "
                             f"{bus.last_apps or 'none'}")
                    raise Failure(f"{failure}; found {found}") from None
                if tree.parent is None or tree.parent.role != "application":
                    raise Failure(f"the window's parent is {tree.parent}, not the application")

            @self.step("accessibility: the list, both pictures and the folder box are named; "
                       "the pictures describe the pair shown")
            def _():
                expected = {"New photos": ("list", None),
                            "Headshot": (None, "No picture"),
                            "New photo": (None, "No picture"),
                            "Folder the photos are also copied to": ("text", None)}

                def check(expected):
                    controls = {n.name: n for n in current().children}
                    wrong = []
                    for name, (role, description) in expected.items():
                        node = controls.get(name)
                        if node is None:
                            wrong.append(f"no control named {name!r}")
                        elif role is not None and node.role != role:
                            wrong.append(f"{name!r} is a {node.role}, expected a {role}")
                        elif description is not None and node.description != description:
                            wrong.append(f"{name!r} is described as {node.description!r}, "
                                         f"expected {description!r}")
                    return wrong, sorted(controls)

                wrong, names = check(expected)
                if wrong:
                    raise Failure(f"{'; '.join(wrong)} (the window's controls are {names})")
                session.activate(state["window"])
                session.click(state["window"], *(twips(v, 1) for v in FIRST_LIST_ENTRY))
                expected["Headshot"] = (None, "anna.jpg, 300 x 400 pixels")
                expected["New photo"] = (None, "anna.jpg, 640 x 480 pixels")
                try:
                    wait_for(lambda: not check(expected)[0], PATIENCE,
                             "the pictures' descriptions of anna.jpg")
                except Failure as failure:
                    raise Failure(f"{failure}: {'; '.join(check(expected)[0])}") from None
                self.expect_no_error_box(session, program)

            @self.step("accessibility: Tab moves the focus round the controls in their order, "
                       "Shift+Tab back")
            def _():
                # The click on the list left the focus there.
                start = TAB_ORDER.index("New photos")
                forward = TAB_ORDER[start + 1:] + TAB_ORDER[:start + 1]
                backward = TAB_ORDER[start - 1::-1] + TAB_ORDER[:start - 1:-1]
                wait_for(lambda: getattr(focused_control(), "name", None) == "New photos",
                         PATIENCE, "the focus in the list after the click")

                def walk(key, expected):
                    found = []
                    before = "New photos"
                    for i, name in enumerate(expected, 1):
                        session.key(key)

                        def moved():
                            control = focused_control()
                            return control if control and control.name != before else None
                        try:
                            now = wait_for(moved, PATIENCE,
                                           f"the focus to leave {before!r} after {key} {i}")
                        except Failure as failure:
                            raise Failure(f"{failure}; it went {' -> '.join(found) or 'nowhere'}"
                                          ) from None
                        found.append(now.name)
                        if now.name != name:
                            raise Failure(
                                f"{key} {i} moved the focus to {now}, expected {name!r}; "
                                f"from the list, expected {' -> '.join(expected)}, found "
                                f"{' -> '.join(found)}")
                        before = now.name
                walk("Tab", forward)
                walk("shift+Tab", backward)

            @self.step("accessibility: each button's key is the key binding of its action")
            def _():
                found = {n.name: n.keys for n in current().children if n.role == "push button"
                         and "showing" in n.states}
                wrong = [f"{name!r} has {found.get(name, 'no such button')}, expected [{key!r}]"
                         for name, key in BUTTON_KEYS.items() if found.get(name) != [key]]
                wrong += [f"{name!r} is not expected to be shown" for name in found
                          if name not in BUTTON_KEYS]
                if wrong:
                    raise Failure("; ".join(wrong))

            @self.step("accessibility: closing through the window manager")
            def _():
                self.close_through_window_manager(session, program, state["window"])

    def watch_pair(self, session, window, since, no_sizes, before=None, settle=0.5):
        """Watches the window's pair from `since` (a time.monotonic()) until both size labels
        show a size (are not as the pixels `no_sizes`) and the pictures have not changed for
        `settle` seconds, nor are as `before`. Gives the seconds from `since` to the first look
        that showed the settled pair, and the pixels of the pair."""
        sides = [[round(twips(v, 1)) for v in side] for side in PAIR_SIDES]
        labels = [[round(twips(v, 1)) for v in label] for label in SIZE_LABELS]
        seen = {"pair": None, "since": None}

        def settled():
            taken = time.monotonic()
            picture = session.picture(window)
            pair = b"".join(picture.region(*side) for side in sides)
            if pair != seen["pair"]:
                seen["pair"], seen["since"] = pair, taken
            shown = all(picture.region(*label) != empty
                        for label, empty in zip(labels, no_sizes))
            return shown and pair != before and taken - seen["since"] >= settle
        wait_for(settled, PATIENCE, "the pair to be shown and settle", interval=0)
        return seen["since"] - since, seen["pair"]

    def held_key(self):
        """The Down key held over a folder of large photos, as key repeat sends it: after the last
        repeat the window soon shows the pair of the entry the keys reached, with no decodes of
        the entries passed left to wait for, and no key lost."""
        heads = self.private_folder("held/headshots")
        photos = self.private_folder("held/new")
        count = self.target.held_key_photos
        width, height = self.target.held_key_size
        names = [f"guest{i:02d}.jpg" for i in range(1, count + 1)]
        made = []
        for i, name in enumerate(names):
            # Wide and tall in turn, so that each pair differs from its neighbours' in shape too.
            w, h = (width, height) if i % 2 == 0 else (height, width)
            made.append((os.path.join(photos, name), w, h, 1, 2, 64))
            made.append((os.path.join(heads, name), w // 2, h // 2, 1, 1, 64))
        started = time.monotonic()
        self.photos.make_all(made, self.target.photo_jobs)
        print(f"      {len(made)} photos made in {time.monotonic() - started:.1f} s", flush=True)

        def files():
            # Digests: the photos' bytes are half a gigabyte.
            return {folder: {name: hashlib.sha256(read(os.path.join(folder, name))).digest()
                             for name in sorted(os.listdir(folder)) if name != UNDO_FOLDER}
                    for folder in (heads, photos)}
        before_files = files()
        folder = self.program_folder("held/program", self.settings(
            ["[Main]", f"HeadshotFolder={self.path(heads)}", "AskOnDelete=-1",
             f"LastFolder={self.path(photos)}"]))
        with self.session("held/x") as session:
            program = self.start(session, folder, photos, "held")
            state = {}

            @self.step(f"held key: a click on the first of {count} large photos shows its pair")
            def _():
                window = session.wait_for_window(program, TITLE)
                program.wait_for_line("lunetra: ready")
                state["window"] = window
                session.activate(window)
                picture = session.picture(window)
                state["no sizes"] = [picture.region(*[round(twips(v, 1)) for v in label])
                                     for label in SIZE_LABELS]
                clicked = time.monotonic()
                session.click(window, *(twips(v, 1) for v in FIRST_LIST_ENTRY))
                state["one"], _ = self.watch_pair(session, window, clicked, state["no sizes"])
                print(f"      one pair shown {state['one']:.2f} s after the click", flush=True)
                self.expect_no_error_box(session, program)

            @self.step(f"held key: Down held for {count - 1} repeats shows the last entry's pair "
                       "soon after")
            def _():
                window = state["window"]
                presses = count - 1
                # xdotool waits half the delay between a press and its release and half after
                # the release: the last press went out a whole delay before it returns.
                started = time.monotonic()
                session.xdotool("key", "--delay", KEY_REPEAT_MS, *["Down"] * presses)
                last_key = time.monotonic() - KEY_REPEAT_MS / 1000
                held, pair = self.watch_pair(session, window, last_key, state["no sizes"])
                session.screenshot(window, os.path.join(self.args.out, "lunetra-held-key.png"))
                one = state["one"]
                print(f"      {presses} presses in {last_key - started:.2f} s; the pair came "
                      f"{held:.2f} s after the last, one pair alone takes {one:.2f} s "
                      f"({held / one:.1f} times that)", flush=True)
                # Only a backlog of decodes of the entries passed takes many times one pair's
                # time: how fast it is is for the benchmark to say.
                limit = max(10 * one, 1.0)
                # Home and End select the first and the last entry directly. A program that
                # still works through the keys shows a pair passed, unchanged, until it comes
                # round to them: Home then takes as long as what was left of the keys.
                pressed = time.monotonic()
                session.key("Home")
                home, first = self.watch_pair(session, window, pressed, state["no sizes"],
                                              before=pair)
                if home > limit:
                    raise Failure(f"the first entry's pair came {home:.2f} s after Home, more "
                                  f"than {limit:.2f} s: the program was still working through "
                                  f"the held key")
                session.key("End")
                _, last = self.watch_pair(session, window, time.monotonic(), state["no sizes"],
                                         before=first)
                if pair != last:
                    raise Failure(f"the pair shown {held:.2f} s after the last key is not the "
                                  f"last entry's, which End shows: a key was lost, or the "
                                  f"program showed a pair passed")
                if held > limit:
                    raise Failure(f"the last entry's pair came {held:.2f} s after the last key, "
                                  f"more than {limit:.2f} s: the keys queued up decodes of the "
                                  f"entries passed")
                self.expect_no_error_box(session, program)
                if files() != before_files:
                    raise Failure("the photos or the headshots changed")

            @self.step("held key: closing through the window manager")
            def _():
                self.close_through_window_manager(session, program, state["window"])

    def run(self):
        self.programs = []
        try:
            self.first_start()
            self.daily_work()
            self.held_delete()
            self.double_scale()
            self.compare_view()
            self.held_key()
            self.accessibility()
        finally:
            for program in self.programs:
                program.stop()
            self.target.close(keep=self.args.keep)
        print(f"\n{len(self.passed)} steps passed; screenshots in {self.args.out}")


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
    parser.add_argument("--program", required=True,
                        help="the built lunetra executable; with --wine, the program folder")
    parser.add_argument("--photos", required=True, help="the lunetra_demo_photos generator")
    parser.add_argument("--stand-in", required=True,
                        help="the stand-in program (lunetra_stand_in), as the image editor")
    parser.add_argument("--wine", dest="wine_prefix", metavar="PREFIX",
                        help="run the Windows program under wine in this prefix")
    parser.add_argument("--out", required=True, help="folder for screenshots and logs")
    parser.add_argument("--suppressions", action="append", default=[],
                        help="LeakSanitizer suppression files (for system libraries)")
    # The test programs carry these built in; the real program gets them from its environment.
    # (Not for the Windows program, which is built without them.)
    parser.add_argument("--asan-options", default="", help="AddressSanitizer's settings")
    parser.add_argument("--lsan-options", default="", help="LeakSanitizer's settings")
    parser.add_argument("--ubsan-options", default="",
                        help="UndefinedBehaviorSanitizer's settings")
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
