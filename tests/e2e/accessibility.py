"""The accessibility tree of a program on the private desktop, as a screen reader reads it: a
D-Bus session bus of its own, the AT-SPI bus and registry on it (at-spi2-core), and a reader
(atspi_reader.py) that answers what the tree holds. All of it ends with the session."""

import json
import os
import select
import shutil
import subprocess
import sys

from xsession import (PATIENCE, Failure, Started, _die_with_parent, read_announced_line,
                      wait_for)

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_reader.py")
# The GObject bindings come with Debian's own interpreter; the test may run under another.
INTERPRETERS = (sys.executable, "/usr/bin/python3")
CHECK_BINDINGS = ("import gi; gi.require_version('Atspi', '2.0'); "
                  "from gi.repository import Atspi")


def reader_interpreter():
    for interpreter in dict.fromkeys(INTERPRETERS):
        if interpreter and shutil.which(interpreter) and subprocess.run(
                [interpreter, "-c", CHECK_BINDINGS], stdin=subprocess.DEVNULL,
                capture_output=True, timeout=PATIENCE).returncode == 0:
            return interpreter
    raise Failure(f"none of {', '.join(INTERPRETERS)} can import gi.repository.Atspi "
                  f"(tools/install-deps.sh installs python3-gi and gir1.2-atspi-2.0)")


class Node:
    """One accessible object as the reader saw it."""

    def __init__(self, data, parent=None):
        self.role = data["role"]
        self.name = data["name"]
        self.description = data["description"]
        self.states = set(data["states"])
        self.keys = data["keys"]
        self.parent = parent
        self.children = [Node(child, self) for child in data["children"]]

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def __str__(self):
        return f"{self.role} {self.name!r}"


class AccessibilityBus(Started):
    """The session's D-Bus and AT-SPI services, and the reader. `env` is what a program needs
    to join them."""

    def __init__(self, session, workdir):
        self.session = session
        self.workdir = workdir
        self._children = []
        self._reader = None

    def _spawn(self, args, name, env, **options):
        child = subprocess.Popen(
            args, env=env, stdin=options.pop("stdin", subprocess.DEVNULL),
            stdout=options.pop("stdout", subprocess.DEVNULL),
            stderr=open(os.path.join(self.workdir, f"{name}.log"), "wb"),
            preexec_fn=_die_with_parent, **options)
        self._children.append(child)
        return child

    def _start(self):
        runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        base = self.session.env(XDG_RUNTIME_DIR=runtime, GSETTINGS_BACKEND="memory")
        read_end, write_end = os.pipe()
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                           f"--print-address={write_end}"], "dbus", base,
                          pass_fds=(write_end,))
        os.close(write_end)
        address = read_announced_line(read_end, bus, "the D-Bus session bus")
        self.env = dict(DBUS_SESSION_BUS_ADDRESS=address)
        self._base = dict(base, **self.env)

        launcher = self._spawn([BUS_LAUNCHER, "--launch-immediately"], "at-spi-bus-launcher",
                               self._base)

        def ask(destination, path, method, *args):
            if launcher.poll() is not None:
                raise Failure(f"{BUS_LAUNCHER} ended (exit code {launcher.returncode})")
            return subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal", f"--dest={destination}",
                 path, method, *args], env=self._base, stdin=subprocess.DEVNULL,
                capture_output=True, timeout=PATIENCE).stdout.decode().strip()
        wait_for(lambda: ask("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.NameHasOwner",
                             "string:org.a11y.Bus").endswith("true"),
                 PATIENCE, "the AT-SPI bus to start")
        # The reader is told the bus's address, so that it takes none from the environment this
        # test was started in. The program finds the bus through the session bus: Qt 6.4 connects
        # to an address given in AT_SPI_BUS_ADDRESS but never switches its bridge on then, so
        # that variable is emptied for it, which Qt reads as unset.
        address = ask("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        if not address:
            raise Failure("the AT-SPI bus launcher told no address")
        self._base["AT_SPI_BUS_ADDRESS"] = address
        self.env["AT_SPI_BUS_ADDRESS"] = ""

        self._reader = self._spawn([reader_interpreter(), READER], "atspi-reader", self._base,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if not self._receive().get("ready"):
            raise Failure("the AT-SPI reader did not start")
        # What a program needs to offer its tree: the bus, and Qt's bridge switched on without
        # a screen reader's setting in a desktop's configuration.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    def _receive(self):
        out = self._reader.stdout
        if not select.select([out], [], [], PATIENCE)[0]:
            raise Failure(f"the AT-SPI reader gave no answer within {PATIENCE} s")
        line = out.readline()
        if not line:
            raise Failure(f"the AT-SPI reader ended:\n{self._reader_errors()}")
        return json.loads(line)

    def _reader_errors(self):
        with open(os.path.join(self.workdir, "atspi-reader.log"), "rb") as log:
            return log.read().decode("utf-8", "replace")[-4000:]

    def tree(self, program):
        """The program's accessible application object with everything below it, or None while
        the program has not joined the registry."""
        self._reader.stdin.write(json.dumps({"pid": program.pid}).encode() + b"\n")
        self._reader.stdin.flush()
        reply = self._receive()
        if "error" in reply:
            raise Failure(f"the AT-SPI reader failed: {reply['error']}")
        self.last_apps = reply.get("apps", [])
        return Node(reply["tree"]) if reply["found"] else None

    def close(self):
        if self._reader is not None and self._reader.stdin:
            self._reader.stdin.close()
        self._end_children()
