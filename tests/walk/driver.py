"""Drives the application's window as a user would: through the accessibility tree (AT-SPI),
clicking at the middle of what it finds and typing with synthesised keys, while watching the
application's log. Every wait has a deadline; a failure says what was awaited, and shows what the
window held and the end of the log."""

import os
import re
import signal
import subprocess
import sys
import threading
import time

import pyatspi

# Lines of the log that tell of a fault in a view: QML warnings and errors name their document
# and line ("qrc:/…/Screen.qml:12:5: …"), module and component failures say so; the toolkit's own
# warnings of a layout that never settles, a binding that feeds itself and a network reply ended
# twice name no document.
PROBLEM = re.compile(r"\.qml:\d+(:\d+)?: |QQmlComponent: |QQmlApplicationEngine failed|"
                     r"module \"[^\"]+\" is not installed|Uncaught zone error|"
                     r"polish\(\) loop|Binding loop detected|must only be called once")

KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Tab": 0xFF09, "BackSpace": 0xFF08,
           "End": 0xFF57, "Home": 0xFF50, "Down": 0xFF54, "Up": 0xFF52, "Left": 0xFF51,
           "Right": 0xFF53, "Control_L": 0xFFE3}


class WalkFailure(Exception):
    pass


def screen_pixel(x, y):
    """The colour (r, g, b) of the screen at (x, y), read from xwd's dump of the root window."""
    import struct
    dump = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    header = struct.unpack(">25I", dump[:100])
    size, depth, width, byte_order, bits_per_pixel, bytes_per_line = (
        header[0], header[3], header[4], header[7], header[11], header[12])
    colours = header[19]
    if bits_per_pixel != 32 or depth < 24:
        raise WalkFailure(f"cannot read a screen of {depth} bits in {bits_per_pixel}")
    at = size + colours * 12 + y * bytes_per_line + x * 4
    b0, b1, b2, b3 = dump[at:at + 4]
    return (b2, b1, b0) if byte_order == 0 else (b1, b2, b3)


class App:
    def __init__(self, program, log_path, env):
        self.log_path = log_path
        self.lines = []
        self.problems = []
        self._log = open(log_path, "w", encoding="utf-8", errors="replace")
        self.proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self._root = None

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self._log.write(line + "\n")
            self._log.flush()
            self.lines.append(line)
            if PROBLEM.search(line):
                self.problems.append(line)

    def alive(self):
        return self.proc.poll() is None

    def check(self):
        """Raises when the application ended or logged a view problem."""
        if not self.alive():
            code = self.proc.returncode
            how = f"signal {-code}" if code < 0 else f"exit code {code}"
            raise WalkFailure(f"the application ended ({how})")
        if self.problems:
            raise WalkFailure("the log shows a problem in a view:\n  " +
                              "\n  ".join(self.problems))

    def tail(self, count=40):
        return "\n".join(self.lines[-count:])

    def stop(self):
        if self.alive():
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self._reader.join(5)
        self._log.close()

    # --- the accessibility tree ---------------------------------------------------------

    def root(self):
        if self._root is not None:
            return self._root
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            try:
                if child is not None and child.get_process_id() == self.proc.pid:
                    self._root = child
                    return child
            except Exception:
                continue
        return None


def _showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def _enabled(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SENSITIVE)
    except Exception:
        return False


def _children(acc):
    try:
        count = acc.childCount
    except Exception:
        return []
    out = []
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            child = None
        if child is not None:
            out.append(child)
    return out


def shown(root):
    """Every showing node under `root`, depth first (hidden ones and what they hold skipped)."""
    stack = [root]
    while stack:
        acc = stack.pop()
        yield acc
        stack.extend(c for c in reversed(_children(acc)) if _showing(c))


def describe(acc):
    try:
        out = f"[{acc.getRoleName()}] {acc.name!r}"
        if acc.description:
            out += f" ({acc.description!r})"
        if acc.getRoleName() in ("text", "password text"):
            out += f" = {Walker.text_of(acc)!r}"
        return out
    except Exception:
        return "[gone]"


def tree(root, limit=400):
    lines = []

    def visit(acc, depth):
        if len(lines) >= limit:
            return
        lines.append("  " * depth + describe(acc))
        for child in _children(acc):
            if _showing(child):
                visit(child, depth + 1)
    if root is not None:
        visit(root, 0)
    return "\n".join(lines)


class Walker:
    def __init__(self, app, step_seconds=15, wheel_at=(700, 450)):
        self.app = app
        self.step_seconds = step_seconds
        # Where the mouse wheel turns to scroll a page: inside the window's page.
        self.wheel_at = wheel_at
        self.steps = []

    # --- finding ------------------------------------------------------------------------

    def matches(self, acc, name, role, description, contains):
        try:
            if role is not None and acc.getRoleName() != role:
                return False
            if name is not None:
                if contains and name not in (acc.name or ""):
                    return False
                if not contains and acc.name != name:
                    return False
            if description is not None and acc.description != description:
                return False
            return True
        except Exception:
            return False

    def find_all(self, name=None, role=None, description=None, within=None, contains=False):
        root = within or self.app.root()
        if root is None:
            return []
        return [a for a in shown(root) if self.matches(a, name, role, description, contains)]

    def find(self, name=None, role=None, description=None, within=None, contains=False):
        found = self.find_all(name, role, description, within, contains)
        return found[0] if found else None

    def wait(self, what, probe, seconds=None):
        deadline = time.monotonic() + (seconds or self.step_seconds)
        while True:
            self.app.check()
            result = probe()
            if result:
                return result
            if time.monotonic() > deadline:
                raise WalkFailure(f"waited in vain for {what}")
            time.sleep(0.15)

    def expect(self, name=None, role=None, description=None, within=None, contains=False,
               seconds=None):
        label = name if name is not None else description
        return self.wait(f"{role or 'anything'} {label!r} to show",
                         lambda: self.find(name, role, description, within, contains), seconds)

    def seek(self, name=None, role=None, description=None, contains=False, at=None,
             seconds=None):
        """Finds a node the page holds below (or above) what shows, turning the mouse wheel over
        `at` between looks, as a user scrolls to it."""
        deadline = time.monotonic() + (seconds or self.step_seconds)
        at = at or self.wheel_at
        direction = "b5c"  # down first, then back up
        turns = 0
        while True:
            self.app.check()
            found = self.find(name, role, description, contains=contains)
            if found:
                return found
            if time.monotonic() > deadline:
                label = name if name is not None else description
                raise WalkFailure(f"scrolled in vain for {role or 'anything'} {label!r}")
            pyatspi.Registry.generateMouseEvent(at[0], at[1], direction)
            turns += 1
            if turns == 60:
                direction = "b4c"
            time.sleep(0.1)

    def closed(self, name=None, role="dialog", seconds=None):
        """A dialog went, and its closing animation (whose dimmer still takes taps) ended."""
        self.gone(name, role, seconds)
        time.sleep(0.6)

    def gone(self, name=None, role=None, seconds=None):
        return self.wait(f"{role or 'anything'} {name!r} to go",
                         lambda: self.find(name, role) is None, seconds)

    @staticmethod
    def extents(acc):
        """(x, y, width, height) of a node on the screen."""
        return tuple(acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))

    # --- acting -------------------------------------------------------------------------

    def centre(self, acc):
        """The middle of a node once it stopped moving (pages slide in, groups unfold)."""
        last = None
        for _ in range(30):
            extents = tuple(acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
            if extents == last:
                break
            last = extents
            time.sleep(0.1)
        x, y, w, h = last
        return x + w // 2, y + h // 2

    def click(self, name=None, role=None, description=None, within=None, contains=False,
              until=None):
        """Clicks a node; with `until`, waits for what the click should bring and taps once more
        when it does not come (a tap during a page's slide is lost), saying so in the output."""
        acc = name if not isinstance(name, (str, type(None))) else self.expect(
            name, role, description, within, contains)
        self.wait(f"{describe(acc)} to take taps", lambda: _enabled(acc))
        for attempt in range(3 if until else 1):
            self.scroll_into_view(acc)
            x, y = self.centre(acc)
            pyatspi.Registry.generateMouseEvent(x, y, pyatspi.MOUSE_B1C)
            time.sleep(0.25)
            if until is None:
                return acc
            try:
                return self.wait(f"what {describe(acc)} brings", until, seconds=5)
            except WalkFailure:
                if attempt == 2:
                    raise
                print(f"   (tapped {describe(acc)} again: nothing came of the tap)", flush=True)
        return acc

    def scroll_into_view(self, acc, height=800):
        # A node below the window's bottom edge is brought up with the mouse wheel over it.
        for _ in range(40):
            x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if 0 <= y and y + h <= height:
                return
            down = y + h > height
            pyatspi.Registry.generateMouseEvent(max(x + w // 2, 100), height // 2,
                                                "b5c" if down else "b4c")
            time.sleep(0.08)

    def type(self, text):
        for ch in text:
            pyatspi.Registry.generateKeyboardEvent(0, ch, pyatspi.KEY_STRING)
            time.sleep(0.015)
        time.sleep(0.15)

    def key(self, name):
        pyatspi.Registry.generateKeyboardEvent(KEYSYMS[name], None, pyatspi.KEY_SYM)
        time.sleep(0.15)

    def fill(self, field_name, text, role=None):
        """Clicks the field with this accessible name (or description) and types `text`."""
        field = self.wait(f"the field {field_name!r}",
                          lambda: self.find(field_name, role) or
                          self.find(role=role, description=field_name))
        for _ in range(3):
            self.click(field)
            self.type(text)
            if text in self.text_of(field):
                return field
            # Keys typed before the field had the focus went elsewhere: again, over what is there.
            self.key("End")
            for _ in range(len(self.text_of(field))):
                self.key("BackSpace")
        raise WalkFailure(f"the field {field_name!r} did not take {text!r}")

    @staticmethod
    def text_of(acc):
        try:
            return acc.queryText().getText(0, -1)
        except Exception:
            return ""

    # --- the journey --------------------------------------------------------------------

    def step(self, title, action):
        started = time.monotonic()
        print(f"-- {title}", flush=True)
        try:
            action()
            self.app.check()
        except Exception as error:
            print(f"FAILED: {title}: {error}", flush=True)
            print("The window held:\n" + tree(self.app.root()), flush=True)
            print("The log ended with:\n" + self.app.tail(), flush=True)
            raise
        self.steps.append((title, time.monotonic() - started))
