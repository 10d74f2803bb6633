#!/usr/bin/env python3
"""The interactive programs on a pseudo-terminal, one case a run: pty_test.py CASE

Each program runs with the pseudo-terminal as its controlling terminal and as its standard
input, output and error. The test types on the master side as a user types on a keyboard
(Ctrl-C is the byte 3, an arrow ESC [ A), always once the program waits for a key in its key
mode, so that no byte meets the terminal's line mode. After the program has gone it compares
the terminal's modes with those from before, and looks for typed input left unread.

The fixtures are made by the project's tools: the typeface package by mkpkg, the outline font
by mkgco."""

import fcntl
import os
import pty
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

BIN = os.path.join(os.environ["KARSEL_BUILD_DIR"], "bin")
PROBE = os.path.join(os.environ["KARSEL_BUILD_DIR"], "tests", "terminal_probe")
SRC = os.environ["KARSEL_SOURCE_DIR"]
# How long a screen may take to come on a loaded machine before the case fails; nothing
# waits this long when the programs work.
PATIENCE = 60.0

SCALINST_STOP = (b"\nTypeface installation begun, but not completed successfully. You cannot\n"
                 b"use these typefaces with this application until you return SCALINST\n"
                 b"successfully.\n")


class Failure(Exception):
    pass


def require(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    """One program on a fresh pseudo-terminal."""

    def __init__(self, argv, cwd, env=None):
        self.master, self.slave = pty.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.output = b""
        environment = {k: v for k, v in os.environ.items() if not k.startswith("KARSEL_")}
        environment.update(env or {})

        def controlling_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # Ctrl-\ leaves no core file

        self.proc = subprocess.Popen(argv, cwd=cwd, env=environment, stdin=self.slave, stdout=self.slave,
                                     stderr=self.slave, start_new_session=True,
                                     preexec_fn=controlling_terminal)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)

    def pump(self, seconds):
        """Collects the program's output for up to `seconds` (less when some arrives)."""
        ready, _, _ = select.select([self.master], [], [], seconds)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def screen(self):
        return self.output.replace(b"\r\n", b"\n")

    def show(self):
        return self.screen()[-1500:].decode("latin-1")

    def wait_for(self, text, count=1):
        deadline = time.monotonic() + PATIENCE
        while self.screen().count(text) < count:
            require(time.monotonic() < deadline, "never showed %r; screen ends:\n%s" % (text, self.show()))
            require(self.proc.poll() is None or self.pending_output(),
                    "ended (%s) before showing %r; screen ends:\n%s" % (self.proc.returncode, text, self.show()))
            self.pump(0.05)

    def pending_output(self):
        ready, _, _ = select.select([self.master], [], [], 0.1)
        return bool(ready)

    def in_key_mode(self):
        return termios.tcgetattr(self.slave)[3] & termios.ICANON == 0

    def wait_key_mode(self):
        deadline = time.monotonic() + PATIENCE
        while not self.in_key_mode():
            require(self.proc.poll() is None, "ended (%s) while a key was awaited; screen ends:\n%s"
                    % (self.proc.returncode, self.show()))
            require(time.monotonic() < deadline, "never waited for a key; screen ends:\n%s" % self.show())
            self.pump(0.01)

    def type(self, keys):
        """Types `keys` once the program waits for a key."""
        self.wait_key_mode()
        os.write(self.master, keys)

    def answer(self, text, keys, count=1):
        self.wait_for(text, count)
        self.type(keys)

    def finish(self):
        """Waits for the end of the program and its last output; returns its exit status (the
        signal's number, negative, when a signal ended it)."""
        deadline = time.monotonic() + PATIENCE
        while self.proc.poll() is None:
            require(time.monotonic() < deadline, "never ended; screen ends:\n%s" % self.show())
            self.pump(0.05)
        while self.pending_output():
            self.pump(0.05)
        return self.proc.returncode

    def break_with(self, key):
        """Presses a break key (Ctrl-C, Ctrl-\\) at a wait for a key until the program has gone:
        a break that comes just before the wait begins is seen only at the next one. The key
        is pressed again only while the program still waits in its key mode, since a break
        also discards the output not yet read (the program's last lines)."""
        self.wait_key_mode()
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            os.write(self.master, key)
            pressed = time.monotonic()
            while time.monotonic() < pressed + 1.0 or (self.proc.poll() is None and not self.in_key_mode()):
                if self.proc.poll() is not None:
                    return self.finish()
                require(time.monotonic() < deadline, "the break never ended the program")
                self.pump(0.05)
        raise Failure("a break never ended the program; screen ends:\n%s" % self.show())

    def end_by(self, key, signum):
        """Ends the program at a wait for a key: by typing the break key `key` when there is
        one, else by sending `signum`; returns the exit status."""
        if key:
            return self.break_with(key)
        self.wait_key_mode()
        self.proc.send_signal(signum)
        return self.finish()

    def check_terminal_given_back(self, what):
        after = termios.tcgetattr(self.slave)
        require(after == self.before, "%s: terminal modes %s, before %s" % (what, after, self.before))
        # Nothing typed is left for the shell: with line mode off every byte waiting is readable.
        raw = termios.tcgetattr(self.slave)
        raw[3] &= ~termios.ICANON
        raw[6][termios.VMIN] = 0
        raw[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, raw)
        flags = fcntl.fcntl(self.slave, fcntl.F_GETFL)
        fcntl.fcntl(self.slave, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        try:
            left = os.read(self.slave, 4096)
        except BlockingIOError:
            left = b""
        require(left == b"", "%s: typed input left for the shell: %r" % (what, left))


def fresh(work, name):
    """A new folder for one run."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    return folder


def run_tool(argv, cwd):
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


# ---- scalinst ---------------------------------------------------------------------------

def scalinst_folder(work):
    """Package disks and a host directory made by mkpkg; returns the installation folder."""
    run_tool([os.path.join(BIN, "mkpkg"), os.path.join(SRC, "tests/scalinst/data/two-disk.pkg"), "pk"], work)
    shutil.copytree(os.path.join(work, "pk/host"), os.path.join(work, "inst"))
    return os.path.join(work, "inst")


def scalinst(work):
    inst = scalinst_folder(work)
    return Session([os.path.join(BIN, "scalinst")], inst, {"KARSEL_DRIVE_A": os.path.join(work, "pk/merged")})


# Every screen that waits for the user, with the answers that lead to the next one.
SCALINST_SCREENS = [
    (b"Press <ENTER> to continue.", b"\r"),
    (b"Disk #1 in that drive and type the drive letter.", b"\r"),
    (b"Press A for ASCII or I for INTERNATIONAL", b"a\r"),
    (b"Do you want to install all of the typefaces?", b"n\r"),
    (b'Do you want to install "Delta Roman"?', b"y\r"),
    (b'Do you want to install "Echo Sans Bold Italic"?', b"y\r"),
    (b"Place Disk #2 of your Glyphora Scalable Font typeface package in drive A.", None),
]


def case_scalinst_breaks(work):
    """Ctrl-C at every screen: the installation stops, the terminal is as it was."""
    for stop_at in range(len(SCALINST_SCREENS)):
        with scalinst(fresh(work, str(stop_at))) as s:
            for text, keys in SCALINST_SCREENS[:stop_at]:
                s.answer(text, keys)
            s.wait_for(SCALINST_SCREENS[stop_at][0])
            status = s.break_with(b"\x03")
            what = "Ctrl-C at %r" % SCALINST_SCREENS[stop_at][0]
            require(status == 1, "%s: exit status %s" % (what, status))
            require(s.screen().endswith(SCALINST_STOP), "%s: screen ends:\n%s" % (what, s.show()))
            s.check_terminal_given_back(what)


def case_scalinst_signals(work):
    """Ctrl-\\ (no handler: the default action), SIGTERM and SIGHUP while a key is awaited."""
    for name, send, signum in [("Ctrl-\\", b"\x1c", signal.SIGQUIT), ("SIGTERM", None, signal.SIGTERM),
                               ("SIGHUP", None, signal.SIGHUP)]:
        with scalinst(fresh(work, name.replace("\\", "q"))) as s:
            s.answer(SCALINST_SCREENS[0][0], b"\r")
            s.wait_for(SCALINST_SCREENS[1][0])
            status = s.end_by(send, signum)
            require(status == -signum, "%s: exit status %s" % (name, status))
            s.check_terminal_given_back(name)


def case_scalinst_keys(work):
    """Arrow and function keys at the line prompts are ignored and not shown; input typed
    ahead at the end of a complete run does not reach the shell."""
    with scalinst(work) as s:
        s.answer(b"Press <ENTER> to continue.", b"\x1b[B\r")
        s.answer(b"Disk #1 in that drive and type the drive letter.", b"\x1b[15~\r")  # F5; drive A kept
        s.answer(b"Press A for ASCII or I for INTERNATIONAL", b"\x1b[Da\r")
        s.answer(b"Do you want to install all of the typefaces?", b"\x1bOPy\r")  # F1
        s.answer(b"Place Disk #2 of your Glyphora Scalable Font typeface package in drive A.",
                 b"\rtyped ahead\r")
        status = s.finish()
        screen = s.screen()
        require(status == 0, "exit status %s; screen ends:\n%s" % (status, s.show()))
        require(b"Typeface installation completed." in screen, "not completed:\n%s" % s.show())
        # A spoiled answer would have repeated its question.
        for question in [b"Place Disk #1 of", b"Press A for ASCII", b"Press Y or N."]:
            require(screen.count(question) == 1, "%r asked %d times" % (question, screen.count(question)))
        for shown in [b"[B", b"[15~", b"[D", b"OP", b"typed ahead"]:
            require(shown not in screen, "%r was shown" % shown)
        require(os.path.exists(os.path.join(work, "inst/VER0.SKO")), "Delta not installed")
        s.check_terminal_given_back("complete run")


# ---- outlinst ---------------------------------------------------------------------------

FONT = ("typeface DELT\nname Delta Roman\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\n"
        "char 66 500\n  ref 0\n")


def outlinst(work):
    """An outline font made by mkgco, its description file, a character set and the host's
    catalogue (made by mkpkg); drive A: is empty until the test puts the diskette in."""
    for d in ["gco", "run", "k"]:
        os.makedirs(os.path.join(work, d))
    with open(os.path.join(work, "gco/delta.txt"), "w") as f:
        f.write(FONT)
    run_tool([os.path.join(BIN, "mkgco"), "delta.txt", "DELTA.GCO"], os.path.join(work, "gco"))
    with open(os.path.join(work, "gco/DELTA.TDF"), "wb") as f:
        f.write(b"FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n")
    with open(os.path.join(work, "run/ssascii.fnx"), "wb") as f:
        f.write(b"$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n66\r\n")
    with open(os.path.join(work, "host.pkg"), "w") as f:
        f.write("host\n  record 3 1 HOST Host Courier\n  charset ascii 65-68 1065\nend\n")
    run_tool([os.path.join(BIN, "mkpkg"), "host.pkg", "hostpkg"], work)
    shutil.copy(os.path.join(work, "hostpkg/host/FONTS.FNX"), os.path.join(work, "k/fonts.fnx"))
    open(os.path.join(work, "k/OUTLINST.DAT"), "wb").close()
    return Session([os.path.join(BIN, "outlinst"), "a:,ascii,C:\\k"], os.path.join(work, "run"),
                   {"KARSEL_DRIVE_C": work, "KARSEL_DRIVE_A": os.path.join(work, "floppy")})


def insert_diskette(work):
    os.makedirs(os.path.join(work, "floppy"))
    for f in ["DELTA.GCO", "DELTA.TDF"]:
        shutil.copy(os.path.join(work, "gco", f), os.path.join(work, "floppy", f))


INSERT = b"Insert Glyphora Typeloom Typeface diskette into drive A"
FONT_NAME = b"Please type font name (as you want it to appear on Karsel menu)"
MORE = b"More Glyphora diskettes ? (Y,N)"
CHANGE = b"Change diskette in drive A"


def case_outlinst_breaks(work):
    """Ctrl-C at every screen (a stop: exit status 1), and SIGTERM at the typed line (its
    default action): the terminal is as it was."""
    screens = [(INSERT, None), (FONT_NAME, b"Delta\r"), (MORE, b"Y"), (CHANGE, None)]
    cases = [(i, b"\x03", None, 1) for i in range(len(screens))] + [(1, None, signal.SIGTERM, -signal.SIGTERM)]
    for n, (stop_at, key, signum, expected) in enumerate(cases):
        folder = fresh(work, str(n))
        with outlinst(folder) as s:
            for i, (text, keys) in enumerate(screens[:stop_at]):
                s.wait_for(text)
                if i == 0:
                    insert_diskette(folder)
                    keys = b"x"
                s.type(keys)
            s.wait_for(screens[stop_at][0])
            what = "%s at %r" % ("Ctrl-C" if key else "SIGTERM", screens[stop_at][0])
            status = s.end_by(key, signum)
            require(status == expected, "%s: exit status %s; screen ends:\n%s" % (what, status, s.show()))
            s.check_terminal_given_back(what)


def case_outlinst_keys(work):
    """An arrow at "press any key or ESC" goes on; arrow and function keys in a typed name are
    ignored and not shown; Esc alone still aborts; typed-ahead input stays out of the shell."""
    arrows = fresh(work, "arrows")
    with outlinst(arrows) as s:
        s.wait_for(INSERT)
        insert_diskette(arrows)
        s.type(b"\x1b[A")
        s.answer(FONT_NAME, b"De\x1b[A\x1bOPlta\r")
        s.answer(MORE, b"Ntyped ahead\r")
        status = s.finish()
        screen = s.screen()
        require(status == 1, "exit status %s; screen ends:\n%s" % (status, s.show()))
        require(FONT_NAME + b"\nDelta\n" in screen, "typed name shown as:\n%s" % s.show())
        require("DELT.SFO" in [f.upper() for f in os.listdir(os.path.join(arrows, "k"))], "no subset font for Delta")
        for shown in [b"[A", b"OP", b"typed ahead"]:
            require(shown not in screen, "%r was shown" % shown)
        s.check_terminal_given_back("arrows")

    esc = fresh(work, "esc")
    with outlinst(esc) as s:
        s.wait_for(INSERT)
        insert_diskette(esc)
        s.type(b"\x1b")
        status = s.finish()
        require(status == 1, "Esc: exit status %s" % status)
        require(FONT_NAME not in s.screen(), "Esc did not abort:\n%s" % s.show())
        s.check_terminal_given_back("Esc")


# ---- the menu programs' console ---------------------------------------------------------

def case_menu_console(work):
    """The menu programs' line reading ignores an arrow; a fatal halt gives the terminal back
    and drops the input typed ahead."""
    with Session([PROBE, "line", "10"], work) as s:
        s.type(b"ab\x1b[Dc\r")
        require(s.finish() == 0, "line probe failed")
        require(b"abc[abc]" in s.screen() and b"[D" not in s.screen(), "line shown as %r" % s.screen())
        s.check_terminal_given_back("line")
    with Session([PROBE, "halt"], work) as s:
        s.type(b"xleft over\r")
        status = s.finish()
        require(status == 1, "halt: exit status %s" % status)
        require(b"Program HALTed" in s.screen(), "halt: %r" % s.screen())
        s.check_terminal_given_back("halt")


def main():
    case = sys.argv[1]
    work = tempfile.mkdtemp()
    try:
        globals()["case_" + case](work)
    except Failure as e:
        print("FAIL %s: %s" % (case, e))
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
