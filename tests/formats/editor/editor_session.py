"""The editor in our LV2 UI host (hosts/lv2ui) on an X server of its own.

An EditorSession starts Xvfb and the host, reads what the host prints (the
layout, the editor's port writes and gestures, the editor's own report of
the figures it shows), sends the host control values, and moves the pointer
through XTest (xdotool). Screenshots are cut to the regions a test names.
Nothing waits a fixed time: a command waits for the host's answer, a
gesture for the editor's end of it, a picture for the frame it shows.
"""
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

from PIL import ImageChops, ImageGrab, ImageStat

SKIP = 77
# Each wait is for an event (a line from the host, a frame on the screen);
# this only ends one that would never come, and leaves room for a loaded
# machine and a sanitizer build.
DEADLINE = 60
# Presses further apart than this are never a double-click (the editor's
# is 400 ms): the pause a hand makes between two gestures.
APART = 0.5


def require(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"{tool} is not installed: skipped")
            sys.exit(SKIP)


class Xvfb:
    # Wide and tall enough for the editor at twice its size (1560 by 1280).
    def __init__(self, size="2000x1400x24"):
        require("Xvfb", "xdotool")
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp", "+extension", "GLX"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as displays:
            number = displays.readline().strip()
        if not number:
            print("Xvfb did not start: skipped")
            sys.exit(SKIP)
        self.display = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class Host:
    """A host program on the display, its output (standard error with it, in
    the order printed) read line by line as it comes, its standard input a
    pipe of ours; the editor's report goes to its output too."""

    def __init__(self, args, display, env=None):
        environment = dict(os.environ, DISPLAY=display, CORVALEN_EDITOR_REPORT="1")
        environment.update(env or {})
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, env=environment)
        self.lines = queue.Queue()
        self.log = []
        self.ended = False
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            self.log.append(line)
            self.lines.put(line)
        self.lines.put(None)

    def quit(self):
        """Asks the host to end, and the lines it printed until it did."""
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
                self.process.wait(timeout=DEADLINE)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        rest = []
        while not self.ended:
            line = self.lines.get(timeout=DEADLINE)
            self.ended = line is None
            rest += [] if self.ended else [line]
        return rest

    def until(self, wanted, count=1, timeout=DEADLINE):
        """The lines read up to the count-th that is wanted (a pattern, or a
        test of a line), that one included."""
        test = wanted if callable(wanted) else (lambda line: re.search(wanted, line))
        deadline = time.monotonic() + timeout
        got = []
        while count > 0:
            if self.ended:
                raise AssertionError(f"the host ended before a line {wanted!r}; last lines: {self.log[-15:]}")
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no line {wanted!r} within {timeout} s; last lines: {self.log[-15:]}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                self.ended = True
                continue
            got.append(line)
            if test(line):
                count -= 1
        return got

    def expect(self, pattern, timeout=DEADLINE):
        """The next line matching pattern; lines before it are passed over."""
        return self.until(pattern, timeout=timeout)[-1]

    def command(self, text, answer):
        """The lines up to the host's answer to the command."""
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        return self.until(answer)


class EditorSession(Host):
    """The LV2 editor in our UI host (hosts/lv2ui), on an X server of its own."""

    def __init__(self, host, bundle, scale=None, rate=None, env=None):
        self.x = Xvfb()
        args = [host, bundle]
        if scale:
            args += ["--scale", str(scale)]
        if rate:
            args += ["--rate", str(rate)]
        try:
            super().__init__(args, self.x.display, env)
            self.layout = {}
            self.pressed = 0.0
            line = self.expect(r"^ready (\d+) (\d+)")
            self.size = tuple(int(v) for v in line.split()[1:3])
            for entry in self.log:
                if entry.startswith("layout "):
                    name, *numbers = entry.split()[1:]
                    self.layout[name] = tuple(int(n) for n in numbers)
            self.first = self.frame(self.undrawn)
        except BaseException:
            self.close()
            raise

    def close(self):
        try:
            if hasattr(self, "process"):
                self.quit()
        finally:
            self.x.close()

    def set(self, symbol, value):
        return self.command(f"set {symbol} {value}", f"^set {symbol}$")

    def sync(self):
        """What the editor printed until now: the host answers once it has all come."""
        return self.command("sync", "^synced$")

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True, env=dict(os.environ, DISPLAY=self.x.display))

    def centre(self, name, dx=0):
        x, y, w, h = self.layout[name]
        return x + w // 2 + dx, y + h // 2

    def gestures(self, name, count):
        """The lines up to the end of the count-th gesture on the control
        of the box name ("bar:size"), or what came until now without one."""
        if count == 0 or ":" not in name:
            return self.sync()
        return self.until(f"^touch {name.split(':', 1)[1]} 0$", count)

    def press(self):
        """Before a gesture: a new one, not the second click of a double-click.
        The pause is part of the input, as a user's hand makes it; nothing
        waits on it."""
        time.sleep(max(0.0, self.pressed + APART - time.monotonic()))
        self.pressed = time.monotonic()

    def click(self, name, dx=0, repeat=1, gestures=None):
        """Clicks (repeat=2 a double-click), and the lines until the editor
        ended the gestures they make (one a click unless said)."""
        x, y = self.centre(name, dx)
        self.press()
        self.xdotool("mousemove", x, y, "click", "--repeat", repeat, "--delay", 80, 1)
        return self.gestures(name, repeat if gestures is None else gestures)

    def drag(self, name, pixels, fine=False, steps=6):
        x, y = self.centre(name)
        self.press()
        if fine:
            self.xdotool("keydown", "shift")
        self.xdotool("mousemove", x, y, "mousedown", 1)
        for step in range(1, steps + 1):
            self.xdotool("mousemove", x + pixels * step // steps, y)
            time.sleep(0.03)  # a hand's pace, not a wait for the editor
        self.xdotool("mouseup", 1)
        if fine:
            self.xdotool("keyup", "shift")
        return self.gestures(name, 1)

    def wheel(self, name, up=True):
        x, y = self.centre(name)
        self.press()
        self.xdotool("mousemove", x, y, "click", 4 if up else 5)
        return self.gestures(name, 1)

    def shot(self):
        return shot(self.x.display, (0, 0) + self.size)

    def frame(self, missing=lambda shot: None):
        return frame(self.x.display, (0, 0) + self.size, missing)

    def undrawn(self, shot):
        """What the window lacks of the editor's drawing, or None."""
        if blank(shot):
            return blank(shot)
        for name in (n[4:] for n in self.layout if n.startswith("row:")):
            bar = region(shot, self.layout["bar:" + name])
            row = region(shot, self.layout["row:" + name])
            if len(bar.getcolors(bar.size[0] * bar.size[1])) <= 1:
                return f"no bar drawn for {name}"
            if len(row.getcolors(row.size[0] * row.size[1])) <= 4:
                return f"no text drawn for {name}"
        return None


def shot(display, box):
    """The screen's pixels in box (left, top, right, bottom)."""
    return ImageGrab.grab(xdisplay=display).crop(box).convert("RGB")


def frame(display, box, missing=lambda shot: None, timeout=DEADLINE):
    """The screen in box once it shows what a test waits for (missing(shot)
    says what is not there yet, None once it all is) and two screenshots in
    a row agree: a frame the program finished drawing."""
    deadline = time.monotonic() + timeout
    last = shot(display, box)
    while True:
        now = shot(display, box)
        lacking = missing(now)
        if lacking is None and ImageChops.difference(now, last).getbbox() is None:
            return now
        if time.monotonic() > deadline:
            raise AssertionError(f"within {timeout} s: {lacking or 'the screen kept changing'}")
        last = now
        time.sleep(0.02)  # between screenshots, not a wait for anything


def blank(image):
    """Whether the image is (nearly) one colour: nothing drawn, said so; or None."""
    colours = image.getcolors(image.size[0] * image.size[1])
    return "the window is (nearly) one colour: nothing drawn" if colours is None or len(colours) <= 20 else None


def curves(image):
    """How many pixels of the image are in colour, as the decay's curves are
    drawn; the rest of the editor is in greys."""
    return sum(1 for r, g, b in image.getdata() if max(r, g, b) - min(r, g, b) > 60)


def region(image, box):
    x, y, w, h = box
    return image.crop((x, y, x + w, y + h))


def difference(a, b):
    """Mean absolute difference of two images of one size, 0 to 255."""
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3.0


def writes(lines):
    """(symbol, value) for each port write among lines."""
    return [(l.split()[1], float(l.split()[2])) for l in lines if l.startswith("write ")]
