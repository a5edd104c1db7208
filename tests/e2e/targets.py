"""What differs between running the end-to-end scenario on Linux and running it on Windows under
wine: where the program's folder and the user's folders are, how the program and the photo maker
are started, how paths look to the program, in which encoding Settings.ini holds them, and how
the display is set to 200 %."""

import os
import shutil
import subprocess
import tempfile

from xsession import Failure


class Linux:
    """The program as built here, started directly, under the sanitizers of the test build."""

    executable = "lunetra"
    program_suffix = ""
    encoding = "utf-8"
    # The held key's folder: how many new photos, their size (each has a headshot of half its
    # width and height), and how many the photo maker makes at once.
    held_key_photos = 40
    held_key_size = (6000, 4000)
    photo_jobs = 8

    def __init__(self, args):
        self.args = args
        self.root = tempfile.mkdtemp(prefix="lunetra-e2e-")
        self.suppressions = os.path.join(self.root, "leaks.supp")
        with open(self.suppressions, "wb") as out:
            for part in args.suppressions:
                with open(part, "rb") as f:
                    out.write(f.read() + b"\n")

    def path(self, path):
        """A path as the program sees it."""
        return path

    def install(self, folder):
        shutil.copy2(self.args.program, os.path.join(folder, self.executable))

    def command(self, folder):
        return [os.path.join(folder, self.executable)]

    def environment(self, private_folder, tag):
        return dict(
            XDG_RUNTIME_DIR=private_folder(f"runtime-{tag}"),
            ASAN_OPTIONS=f"{self.args.asan_options}:detect_odr_violation=0",
            LSAN_OPTIONS=f"{self.args.lsan_options}:suppressions={self.suppressions}",
            UBSAN_OPTIONS=self.args.ubsan_options)

    def photo_command(self, path, *numbers):
        return [self.args.photos, "photo", path, *map(str, numbers)]

    def photo_environment(self, private_folder):
        return dict(os.environ, QT_QPA_PLATFORM="offscreen",
                    ASAN_OPTIONS=f"{self.args.asan_options}:detect_leaks=0",
                    XDG_RUNTIME_DIR=private_folder("runtime"))

    def picker_titles(self, title):
        return (title,)

    def scaled(self, scale):
        """The program's environment for a display at `scale` times 96 dots per inch."""
        return {"QT_SCALE_FACTOR": str(scale)}

    def session_ended(self):
        pass

    def close(self, keep):
        if not keep:
            shutil.rmtree(self.root, ignore_errors=True)


class Wine:
    """The Windows program folder (Lunetra.exe and its DLLs) in a wine prefix's drive C:, with the
    user's folders beside it, started by wine on the Windows platform plugin."""

    executable = "Lunetra.exe"
    program_suffix = ".exe"
    # Wine's ANSI code page where the host's locale is C.UTF-8.
    encoding = "cp1252"
    # Each photo maker starts wine and its Qt anew: fewer photos for the held key, of the same
    # size, as a pair's decode time is what matters.
    held_key_photos = 31
    held_key_size = (6000, 4000)
    photo_jobs = 6

    def __init__(self, args):
        self.args = args
        self.prefix = os.path.abspath(args.wine_prefix)
        self.wine = shutil.which("wine64") or shutil.which("wine") or "/usr/lib/wine/wine64"
        self.wineserver = shutil.which("wineserver") or os.path.join(
            os.path.dirname(self.wine), "wineserver")
        self.drive = os.path.join(self.prefix, "drive_c")
        os.makedirs(self.drive, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="lunetra-e2e-", dir=self.drive)

    def path(self, path):
        relative = os.path.relpath(os.path.abspath(path), self.drive)
        if relative.startswith(".."):
            raise Failure(f"{path} is not on the wine prefix's drive C:")
        return "C:\\" + relative.replace("/", "\\")

    def install(self, folder):
        for name in os.listdir(self.args.program):
            source = os.path.join(self.args.program, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(folder, name))
            else:
                shutil.copy2(source, folder)

    def command(self, folder):
        return [self.wine, self.path(os.path.join(folder, self.executable))]

    def _wine_environment(self):
        # Wine keeps Windows file names in the host's encoding, which must be UTF-8 for every
        # name to survive. No Mono or Gecko offers.
        return dict(WINEPREFIX=self.prefix, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                    WINEDEBUG="fixme-all,err+module", WINEDLLOVERRIDES="mscoree,mshtml=")

    def environment(self, private_folder, tag):
        env = self._wine_environment()
        # The program folder must hold every DLL itself: no search path from the tests' runs.
        env["WINEPATH"] = ""
        return env

    def photo_command(self, path, *numbers):
        return [self.wine, self.args.photos, "photo", self.path(path), *map(str, numbers)]

    def photo_environment(self, private_folder):
        # The photo maker finds Qt's DLLs through WINEPATH and fonts through
        # WINEQT_QPA_FONTDIR, both given by the caller; wine makes WINEQT_x a program's QT_x.
        return dict(os.environ, **self._wine_environment(), WINEQT_QPA_PLATFORM="offscreen")

    def picker_titles(self, title):
        # Wine's folder dialog keeps its own caption whatever the program asks for.
        return (title, "Select Folder")

    def _registry(self, *args):
        result = subprocess.run([self.wine, "reg", *args], env=dict(
            os.environ, **self._wine_environment()), capture_output=True, timeout=120)
        if result.returncode != 0:
            raise Failure(f"wine reg {' '.join(args)}: {result.stderr.decode(errors='replace')}")

    def scaled(self, scale):
        # Wine takes the display's dots per inch from the prefix's registry when it starts.
        self._registry("add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                       "REG_DWORD", "/d", str(96 * scale), "/f")
        self.session_ended()
        return {}

    def session_ended(self):
        """Ends every process of the prefix (its desktop process holds the X server that
        ended), and waits until the registry is written."""
        env = dict(os.environ, **self._wine_environment())
        subprocess.run([self.wineserver, "-k"], env=env, capture_output=True, timeout=60)
        subprocess.run([self.wineserver, "-w"], env=env, capture_output=True, timeout=120)

    def close(self, keep):
        # The prefix is shared with the other Windows tests, which expect 100 %.
        try:
            self.scaled(1)
        except Failure:
            pass
        if not keep:
            shutil.rmtree(self.root, ignore_errors=True)
