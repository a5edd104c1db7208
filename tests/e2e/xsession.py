"""A private X desktop for driving the real program: Xvfb on a free display, optionally the
openbox window manager, and the program itself, all cleaned up when the session ends, also on
failure. Input goes in as real X events through xdotool; every wait is bounded polling."""

import contextlib
import ctypes
import os
import queue
import select
import shlex
import shutil
import signal
import subprocess
import threading
import time
import xml.sax.saxutils

# Children get SIGTERM when this script dies, even by SIGKILL (a CTest timeout), so that no
# X server or program is left behind.
_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


# LUNETRA_E2E_TRACE=1 prints every X command with the time it took.
TRACE = bool(os.environ.get("LUNETRA_E2E_TRACE"))


# How long any wait goes on before it fails. What is waited for comes within a second on an idle
# machine, and many times later with the sanitizers on a loaded two-core one; only a step that
# fails waits this long, so it costs nothing to be generous.
PATIENCE = 120


class Failure(Exception):
    """A step that did not give what a user would see."""


def wait_for(condition, timeout, what, interval=0.05):
    """Polls condition() until it returns something true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


# Openbox with only what the test needs: new windows get the focus, a click focuses, and Alt+F4
# is the window manager's close (it sends WM_DELETE_WINDOW, as a person's close does). A key of
# its own leaves a file, to tell when openbox acts on keys (KEYS_READY is that file's name).
OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
    <keybind key="C-A-S-F12"><action name="Execute"><command>touch KEYS_READY</command></action>
    </keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""


class Program:
    """A started program: its standard output line by line, its standard error in a file.

    The standard output goes to a file too, read as it grows: what a Windows program under wine
    writes to a pipe is lost."""

    def __init__(self, args, cwd, env, log_path):
        self.log_path = log_path
        self._log = open(log_path, "wb")
        self._out = open(log_path + ".out", "wb")
        self.process = subprocess.Popen(
            args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=self._out,
            stderr=self._log, preexec_fn=_die_with_parent)
        self.pid = self.process.pid
        self._lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        with open(self.log_path + ".out", "rb") as out:
            pending = b""
            while True:
                chunk = out.readline()
                if chunk:
                    pending += chunk
                    if pending.endswith(b"\n"):
                        self._lines.put(pending.decode("utf-8", "replace").rstrip("\r\n"))
                        pending = b""
                elif self.process.poll() is not None:
                    return
                else:
                    time.sleep(0.02)

    def wait_for_line(self, text, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure(f"timed out after {timeout:g} s waiting for the line {text!r}")
            if self._lines.empty():
                self.expect_running(f"printing {text!r}")
            try:
                if self._lines.get(timeout=min(remaining, 0.2)) == text:
                    return
            except queue.Empty:
                pass

    def expect_running(self, before):
        """Fails at once, with the end of what the program wrote, when it has ended."""
        code = self.process.poll()
        if code is not None:
            raise Failure(f"the program ended (exit code {code}) before {before}:\n"
                          f"{self.errors()[-4000:]}")

    def wait_for_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:g} s; "
                          f"{self.describe_stuck()}") from None

    def describe_stuck(self):
        """Where a program that should have ended stands: its threads' stacks, when gdb is
        there to read them, in a file beside its log."""
        try:
            with open(f"/proc/{self.pid}/status") as status:
                state = next((line.split(":", 1)[1].strip() for line in status
                              if line.startswith("State:")), "?")
        except OSError:
            return "it has gone meanwhile"
        gdb = shutil.which("gdb")
        if gdb is None:
            return f"state {state} (no gdb to show its stacks)"
        path = self.log_path + ".stacks.txt"
        try:
            result = subprocess.run(
                [gdb, "-p", str(self.pid), "-batch", "-nx", "-ex", "thread apply all bt 30"],
                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            return f"state {state}; gdb could not read its stacks within 120 s"
        with open(path, "wb") as out:
            out.write(result.stdout + result.stderr)
        return f"state {state}; its threads' stacks are in {path}"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()
        self._out.close()

    def errors(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode("utf-8", "replace")


def read_announced_line(read_end, process, what):
    """The first line a starting process writes into the pipe `read_end` (a display number, a
    bus address): it writes it once it is ready. Closes the pipe; fails naming `what` when the
    process ends or PATIENCE passes first."""
    line = b""
    deadline = time.monotonic() + PATIENCE
    try:
        while not line.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or process.poll() is not None:
                raise Failure(f"{what} did not start")
            if select.select([read_end], [], [], remaining)[0]:
                chunk = os.read(read_end, 4096)
                if not chunk:
                    raise Failure(f"{what} did not start")
                line += chunk
    finally:
        os.close(read_end)
    return line.decode().strip()


class Started:
    """A `with` block around processes a subclass starts in `_start` and ends in `close`: what
    was started before a failure to start the rest is ended too."""

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _end_children(self):
        """Ends the processes in `self._children`, the last started first."""
        for child in reversed(self._children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
            if child.stdout:
                child.stdout.close()
        self._children.clear()


class XSession(Started):
    def __init__(self, workdir, screen="1280x1024x24", window_manager=True):
        self.workdir = workdir
        self.screen = screen
        self.window_manager = window_manager
        self.display = None
        self._children = []

    def env(self, **extra):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)  # the real X server, not offscreen
        env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def _start(self):
        # -displayfd: the server picks a free display itself and tells us its number once it
        # accepts connections, so parallel runs never collide.
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.workdir, "xvfb.log"), "wb"),
            preexec_fn=_die_with_parent)
        os.close(write_end)
        self._children.append(server)
        self.display = ":" + read_announced_line(read_end, server, "Xvfb")

        if self.window_manager:
            rc = os.path.join(self.workdir, "openbox-rc.xml")
            self._keys_ready = os.path.join(self.workdir, "openbox-keys-ready")
            with open(rc, "w") as f:
                f.write(OPENBOX_RC.replace("KEYS_READY", xml.sax.saxutils.escape(
                    shlex.quote(self._keys_ready))))
            wm = subprocess.Popen(
                ["openbox", "--config-file", rc], env=self.env(), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.workdir, "openbox.log"), "wb"),
                preexec_fn=_die_with_parent)
            self._children.append(wm)
            # The manager is up once it has announced itself on the root window.
            wait_for(lambda: b"window id" in self._run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout, PATIENCE,
                "openbox to start")
            self.wait_for_window_manager_keys()

    def wait_for_window_manager_keys(self):
        """Returns once openbox acts on its key bindings. The first key sent makes the X server
        switch to xdotool's keyboard, and typing a character the keyboard lacks changes its map;
        each time, openbox drops its key bindings and takes them anew, and a key pressed meanwhile
        goes past it to the window (an Alt+F4 that closes nothing). So openbox's own key is
        pressed until openbox has acted on it; a lost press is pressed again."""
        with contextlib.suppress(FileNotFoundError):
            os.remove(self._keys_ready)

        def acted():
            if os.path.exists(self._keys_ready):
                return True
            self.key("ctrl+alt+shift+F12")
            return False
        wait_for(acted, PATIENCE, "openbox to act on keys", interval=0.5)

    def close(self):
        self._end_children()

    def start_program(self, args, cwd, log_path, **env):
        return Program(args, cwd, self.env(**env), log_path)

    # xdotool and friends.

    def _run(self, args, timeout=PATIENCE):
        started = time.monotonic()
        try:
            return subprocess.run(args, env=self.env(), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{args[0]} did not answer within {timeout} s") from None
        finally:
            if TRACE:
                print(f"  {time.monotonic() - started:6.2f} s  {' '.join(map(str, args))}",
                      flush=True)

    def xdotool(self, *args):
        result = self._run(["xdotool", *map(str, args)])
        if result.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))}: {result.stderr.decode().strip()}")
        return result.stdout.decode()

    def find_windows(self, program, title):
        """The visible windows of the program whose title is exactly `title`."""
        pattern = "^" + "".join("\\" + c if not c.isalnum() and c != " " else c
                                for c in title) + "$"
        result = self._run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                            str(program.pid), "--name", pattern])
        return result.stdout.decode().split()

    def wait_for_window(self, program, title, timeout=PATIENCE):
        def shown():
            found = self.find_windows(program, title)
            if not found:
                program.expect_running(f"the window {title!r} showed")
            return found[0] if found else None
        return wait_for(shown, timeout, f"the window {title!r}")

    def wait_until_gone(self, program, title, timeout=PATIENCE):
        wait_for(lambda: not self.find_windows(program, title), timeout,
                 f"the window {title!r} to close")

    def describe_screen(self, path):
        """What is on the screen, for a failure to tell: the visible windows by title, which one
        is active, and a picture of it all in `path`."""
        ids = self._run(["xdotool", "search", "--onlyvisible", "--name", ""]).stdout.split()
        titles = [f"{i.decode()} "
                  f"{self._run(['xdotool', 'getwindowname', i]).stdout.decode().strip()!r}"
                  for i in ids]
        active = self._run(["xdotool", "getactivewindow"]).stdout.decode().strip() or "none"
        self._run(["import", "-window", "root", path])
        return (f"visible windows: {', '.join(titles) or 'none'}; active: {active}; "
                f"the screen: {path}")

    def activate(self, window):
        self.xdotool("windowactivate", "--sync", window)

    def click(self, window, x, y):
        """A real left click at (x, y) pixels from the top left of the window's client area."""
        # One request stream, so the server moves the pointer before it presses the button.
        # (Not --sync: it waits for a movement that never comes when the pointer is there.)
        self.xdotool("mousemove", "--window", window, int(x), int(y), "click", "1")

    def double_click(self, window, x, y):
        """A real double-click at (x, y) pixels from the top left of the window's client area."""
        self.xdotool("mousemove", "--window", window, int(x), int(y), "click", "--repeat", "2",
                     "--delay", "60", "1")

    def size(self, window):
        """The window's size in pixels, as the X server has it."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        fields = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(fields["WIDTH"]), int(fields["HEIGHT"])

    def key(self, *keys):
        """Real key presses to the window that has the focus."""
        self.xdotool("key", "--clearmodifiers", *keys)

    def type_text(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "8", text)

    def screenshot(self, window, path, frame=True):
        """The window as a person sees it, with the window manager's frame when asked. Equal
        pictures give equal bytes: the file has no time stamp."""
        args = ["import", "-window", str(window)]
        if frame:
            args.append("-frame")
        result = self._run([*args, "-define", "png:exclude-chunks=date,time", path])
        if result.returncode != 0:
            raise Failure(f"screenshot failed: {result.stderr.decode().strip()}")
        with open(path, "rb") as f:
            return f.read()

    def picture(self, window):
        """The pixels of the window's client area, to compare."""
        result = self._run(["import", "-window", str(window), "-depth", "8", "ppm:-"])
        if result.returncode != 0:
            raise Failure(f"screenshot failed: {result.stderr.decode().strip()}")
        return Picture(result.stdout)


class Picture:
    """A binary PPM picture: 8-bit RGB rows after a header of magic, width, height and maximum."""

    def __init__(self, ppm):
        fields, end = [], 0
        while len(fields) < 4:
            start = end
            while ppm[start:start + 1].isspace():
                start += 1
            end = start
            while end < len(ppm) and not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[start:end])
        magic, width, height, maximum = fields
        # One blank after the maximum, then the pixels, whatever their bytes.
        self.pixels = ppm[end + 1:]
        if magic != b"P6" or maximum != b"255":
            raise Failure(f"not an 8-bit PPM picture: {ppm[:20]!r}")
        self.width, self.height = int(width), int(height)

    def __eq__(self, other):
        if not isinstance(other, Picture):
            return NotImplemented
        return (self.width, self.height, self.pixels) == (other.width, other.height,
                                                          other.pixels)

    def region(self, x, y, width, height):
        """The pixels of a rectangle inside the picture, row after row."""
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise Failure(f"{width}x{height}+{x}+{y} is not inside a {self.width}x{self.height} "
                          f"picture")
        row = 3 * self.width
        return b"".join(self.pixels[(y + i) * row + 3 * x:(y + i) * row + 3 * (x + width)]
                        for i in range(height))
