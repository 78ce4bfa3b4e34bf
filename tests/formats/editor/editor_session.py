"""The editor in our LV2 UI host (hosts/lv2ui) on an X server of its own.

An EditorSession starts Xvfb and the host, reads what the host prints (the
layout, the editor's port writes and gestures, the editor's own report of
the figures it shows), sends the host control values, and moves the pointer
through XTest (xdotool). Screenshots are cut to the regions a test names.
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


def require(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"{tool} is not installed: skipped")
            sys.exit(SKIP)


class Xvfb:
    def __init__(self, size="2000x1200x24"):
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


class EditorSession:
    def __init__(self, host, bundle, scale=None, rate=None, env=None):
        self.x = Xvfb()
        args = [host, bundle]
        if scale:
            args += ["--scale", str(scale)]
        if rate:
            args += ["--rate", str(rate)]
        environment = dict(os.environ, DISPLAY=self.x.display, CORVALEN_EDITOR_REPORT="1")
        environment.update(env or {})
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, env=environment)
        self.lines = queue.Queue()
        self.log = []
        threading.Thread(target=self._read, daemon=True).start()
        self.layout = {}
        line = self.expect(r"^ready (\d+) (\d+)", timeout=20)
        self.size = tuple(int(v) for v in line.split()[1:3])
        for entry in self.log:
            if entry.startswith("layout "):
                name, *numbers = entry.split()[1:]
                self.layout[name] = tuple(int(n) for n in numbers)
        self.settle()

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            self.log.append(line)
            self.lines.put(line)
        self.lines.put(None)

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(timeout=10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.x.close()

    def expect(self, pattern, timeout=10):
        """The next line matching pattern; lines before it are passed over."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no line matching {pattern!r} within {timeout} s; last lines: {self.log[-15:]}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError(f"the host ended before {pattern!r}; last lines: {self.log[-15:]}")
            if re.search(pattern, line):
                return line

    def drain(self, seconds=0.0):
        """The lines printed from now until seconds have passed with none."""
        got = []
        while True:
            try:
                line = self.lines.get(timeout=seconds)
            except queue.Empty:
                return got
            if line is None:
                return got
            got.append(line)

    def settle(self, seconds=0.4):
        # The host calls the editor's idle every 10 ms; a redraw is one idle away.
        return self.drain(seconds)

    def set(self, symbol, value):
        self.process.stdin.write(f"set {symbol} {value}\n")
        self.process.stdin.flush()
        self.expect(f"^set {symbol}$")
        return self.settle()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True, env=dict(os.environ, DISPLAY=self.x.display))

    def centre(self, name, dx=0):
        x, y, w, h = self.layout[name]
        return x + w // 2 + dx, y + h // 2

    def click(self, name, dx=0, repeat=1):
        x, y = self.centre(name, dx)
        self.xdotool("mousemove", x, y, "click", "--repeat", repeat, "--delay", 80, 1)
        return self.settle()

    def drag(self, name, pixels, fine=False, steps=6):
        x, y = self.centre(name)
        if fine:
            self.xdotool("keydown", "shift")
        self.xdotool("mousemove", x, y, "mousedown", 1)
        for step in range(1, steps + 1):
            self.xdotool("mousemove", x + pixels * step // steps, y)
            time.sleep(0.03)
        self.xdotool("mouseup", 1)
        if fine:
            self.xdotool("keyup", "shift")
        return self.settle()

    def wheel(self, name, up=True):
        x, y = self.centre(name)
        self.xdotool("mousemove", x, y, "click", 4 if up else 5)
        return self.settle()

    def shot(self):
        image = ImageGrab.grab(xdisplay=self.x.display)
        return image.crop((0, 0) + self.size).convert("RGB")


def region(image, box):
    x, y, w, h = box
    return image.crop((x, y, x + w, y + h))


def difference(a, b):
    """Mean absolute difference of two images of one size, 0 to 255."""
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3.0


def writes(lines):
    """(symbol, value) for each port write among lines."""
    return [(l.split()[1], float(l.split()[2])) for l in lines if l.startswith("write ")]
