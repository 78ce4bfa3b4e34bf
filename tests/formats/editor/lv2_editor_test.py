"""The LV2 editor in our UI host under Xvfb: it draws, follows the host,
and sends the host what a musician does with it.

    lv2_editor_test.py HOST BUNDLE [unittest arguments]
"""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from editor_session import EditorSession, difference, region, writes  # noqa: E402

HOST, BUNDLE = sys.argv[1], sys.argv[2]

# Each control with a value in its range that differs from program 0's.
HOST_VALUES = {
    "size": 200.0, "time": 20.0, "damp": 80.0, "input_bw": 20.0,
    "dry": -30.0, "wet": -3.0, "early": -60.0, "tail": -20.0, "small_rooms": 1.0,
    "predelay": 120.0, "width": 40.0, "low_cut": 300.0, "high_cut": 3000.0, "balanced_input": 1.0,
}
RANGES = {
    "size": (1.0, 300.0), "time": (0.1, 360.0), "damp": (0.0, 100.0), "input_bw": (0.0, 100.0),
    "dry": (-90.0, 0.0), "wet": (-90.0, 0.0), "early": (-90.0, 0.0), "tail": (-90.0, 0.0),
    "small_rooms": (0.0, 1.0),
    "predelay": (0.0, 500.0), "width": (0.0, 150.0), "low_cut": (20.0, 1000.0), "high_cut": (1000.0, 20000.0),
    "balanced_input": (0.0, 1.0),
}
DEFAULTS = {
    "size": 75.0, "time": 3.699, "damp": 30.0, "input_bw": 70.0,
    "dry": -9.0, "wet": -18.0, "early": -36.0, "tail": 0.0, "small_rooms": 0.0,
    "predelay": 0.0, "width": 100.0, "low_cut": 20.0, "high_cut": 20000.0, "balanced_input": 0.0,
}
# Unchanged pixels differ by nothing; a redrawn value text and bar by far more.
CHANGED = 1.0


def controls(session):
    return [name[4:] for name in session.layout if name.startswith("row:")]


def lv2_presets():
    """Each LV2 preset of the bundle: its label and its port values."""
    manifest = open(os.path.join(BUNDLE, "manifest.ttl")).read()
    labels = dict(re.findall(r"<([^>]+)>\s+a pset:Preset ;.*?rdfs:label \"([^\"]*)\"", manifest, re.S))
    text = open(os.path.join(BUNDLE, "presets.ttl")).read()
    presets = {}
    for block in re.split(r"\n(?=<)", text):
        head = re.match(r"<([^>]+#preset\d+)>", block)
        if not head:
            continue
        uri, body = head.group(1), block
        values = {s: float(v) for s, v in re.findall(r'lv2:symbol "([^"]+)" ;\s*pset:value ([-0-9.eE+]+)', body)}
        presets[labels.get(uri, uri)] = values
    return presets


class Editor(unittest.TestCase):
    def setUp(self):
        self.session = EditorSession(HOST, BUNDLE)
        self.addCleanup(self.session.close)

    def test_window_draws(self):
        # The session began once the first frame showed every control: a
        # look at it again, as it stands now.
        self.assertIsNone(self.session.undrawn(self.session.frame()))

    def test_each_control_set_by_the_host_redraws_where_it_is(self):
        session = self.session
        names = controls(session)
        self.assertEqual(sorted(HOST_VALUES), sorted(n for n in names if n in HOST_VALUES))
        for name in names:
            with self.subTest(control=name):
                before = session.frame()
                session.set(name, HOST_VALUES.get(name, 1.0))
                row = session.layout["row:" + name]
                after = session.frame(lambda shot: None if difference(region(before, row), region(shot, row)) > CHANGED
                                      else f"{name} set by the host, its control did not change")
                for other in names:
                    if other != name:
                        self.assertEqual(difference(region(before, session.layout["row:" + other]),
                                                    region(after, session.layout["row:" + other])), 0.0,
                                         f"{name} set by the host, {other}'s control changed")

    def test_a_drag_writes_its_control_in_range_inside_a_gesture(self):
        session = self.session
        for name, pixels in [("size", 80), ("time", 40), ("damp", 60), ("wet", -60), ("tail", -100)]:
            with self.subTest(control=name):
                lines = session.drag("bar:" + name, pixels)
                touches = [l for l in lines if l.startswith("touch ")]
                self.assertEqual(touches[:1], [f"touch {name} 1"], lines)
                self.assertEqual(touches[-1:], [f"touch {name} 0"], lines)
                written = writes(lines)
                self.assertTrue(written, f"dragging {name} wrote nothing")
                low, high = RANGES[name]
                for symbol, value in written:
                    self.assertEqual(symbol, name)
                    self.assertTrue(low <= value <= high, f"{name} written as {value}, out of {low}..{high}")
                # The way it was dragged: right is more, left is less.
                last = written[-1][1]
                start = DEFAULTS[name]
                self.assertTrue(last > start if pixels > 0 else last < start, f"{name}: {start} dragged {pixels} px gave {last}")

    def test_a_click_turns_a_switch_over(self):
        session = self.session
        switches = [name for name in controls(session) if RANGES.get(name) == (0.0, 1.0)]
        self.assertTrue(switches, "no switch among the controls")
        for name in switches:
            with self.subTest(control=name):
                lines = session.click("bar:" + name)
                self.assertEqual([l for l in lines if l.startswith("touch ")], [f"touch {name} 1", f"touch {name} 0"])
                self.assertEqual(writes(lines), [(name, 1.0)])
                # Not a double-click: the session leaves its pause between them.
                self.assertEqual(writes(session.click("bar:" + name)), [(name, 0.0)])

    def test_shift_makes_a_drag_fine(self):
        session = self.session
        plain = writes(session.drag("bar:damp", 68))[-1][1] - DEFAULTS["damp"]
        session.set("damp", DEFAULTS["damp"])
        fine = writes(session.drag("bar:damp", 68, fine=True))[-1][1] - DEFAULTS["damp"]
        # 68 px of a 340 px bar is a fifth of the travel, 20 %; with Shift a tenth of that.
        self.assertAlmostEqual(plain, 20.0, delta=1.0)
        self.assertAlmostEqual(fine, 2.0, delta=0.3)

    def test_the_wheel_steps_a_control(self):
        session = self.session
        up = writes(session.wheel("bar:damp", up=True))
        self.assertEqual(len(up), 1, up)
        self.assertAlmostEqual(up[0][1], 31.0, places=3)
        down = writes(session.wheel("bar:input_bw", up=False))
        self.assertAlmostEqual(down[0][1], 69.0, places=3)

    def test_double_click_restores_program_0s_value(self):
        session = self.session
        for name in ["size", "damp", "early"]:
            with self.subTest(control=name):
                session.set(name, HOST_VALUES[name])
                # The first press begins a drag, the second sets the value.
                written = writes(session.click("row:" + name, repeat=2))
                self.assertTrue(written, f"double-click on {name} wrote nothing")
                self.assertEqual(written[-1][0], name)
                self.assertAlmostEqual(written[-1][1], DEFAULTS[name], delta=1e-3 * max(1.0, abs(DEFAULTS[name])))

    def test_choosing_a_preset_applies_its_values(self):
        session = self.session
        presets = lv2_presets()
        for name, value in HOST_VALUES.items():
            session.set(name, value)
        session.click("preset-name")
        x, y, w, h = session.layout["preset-list"]
        row_height, rows = session.layout["preset-list-row"]
        # Echo Chamber: every value differs from the host's, small rooms too,
        # so each one must be sent.
        entry = 12
        session.xdotool("mousemove", x + 20, y + 4 + row_height * entry + row_height // 2, "click", 1)
        # The editor says what it chose first, and the rest in the same idle.
        lines = session.until("^chose ") + session.sync()
        chosen = next((l[len("chose "):] for l in lines if l.startswith("chose ")), None)
        self.assertIn(chosen, presets)
        # The plug-in is asked to apply the preset whole, then told each value.
        messages = [l for l in lines if l.startswith("message ")]
        self.assertTrue(any("preset" in m and chosen in m for m in messages), f"no preset message to the plug-in: {messages}")
        written = dict(writes(lines))
        for symbol, value in presets[chosen].items():
            self.assertIn(symbol, written, f"{chosen}: {symbol} not sent")
            self.assertAlmostEqual(written[symbol], value, delta=1e-6 * max(1.0, abs(value)))
        touches = [l for l in lines if l.startswith("touch ")]
        self.assertEqual(len(touches), 2 * len(presets[chosen]), "each value inside its own gesture")


class UiHost(unittest.TestCase):
    """Our UI host takes its commands as a pipe delivers them."""

    def test_commands_in_one_write_are_each_answered(self):
        session = EditorSession(HOST, BUNDLE)
        self.addCleanup(session.close)
        # Lines that come together must not wait for more input, and a line
        # that comes in pieces is taken whole.
        for pieces in (["set size 200\nset time 20\nsync\n"], ["set da", "mp 80\nsync\n"]):
            with self.subTest(pieces=pieces):
                for piece in pieces:
                    session.process.stdin.write(piece)
                    session.process.stdin.flush()
                answers = [l for l in session.until("^synced$") if l.startswith("set ") or l == "synced"]
                expected = [l.split()[0] + " " + l.split()[1] for l in "".join(pieces).splitlines() if l.startswith("set ")]
                self.assertEqual(answers, expected + ["synced"])


def cli_figures(arguments):
    """Broadband T30, EDT, C80 and T30 by band, as `corvalen analyze` prints them."""
    cli = os.environ["CORVALEN_CLI"]
    response = subprocess.run([cli, "ir", "-", "-q", "--rate", "44100", *arguments], check=True, capture_output=True).stdout
    text = subprocess.run([cli, "analyze", "-"], input=response, check=True, capture_output=True).stdout.decode()
    figures = {}
    c80 = re.search(r"C80 (-?[0-9.]+) dB", text)
    figures["C80"] = f"{c80.group(1)} dB" if c80 else "--"
    for name, edt, t30 in re.findall(r"^  (\S+(?: k?Hz)?)\s+(\S+) s\s+\S+ s\s+(\S+) s", text, re.M):
        figures[name] = (edt, t30)
    return figures, text


class DecayFigures(unittest.TestCase):
    """The figures the editor shows are the command line's for the same settings."""

    CASES = [
        ({"size": 20.0, "time": 1.2, "damp": 50.0}, ["--size", "20m", "--time", "1.2s", "--damp", "50%"]),
        ({"size": 10.0, "time": 0.6, "small_rooms": 1.0}, ["--size", "10m", "--time", "0.6s", "--small-rooms"]),
    ]

    def assert_figures_are_the_clis(self, session, arguments):
        """The editor comes to show `corvalen ir ARGUMENTS | corvalen analyze`'s
        figures: it measures each change in turn, the last one set last."""
        expected, text = cli_figures(arguments)
        edt, t30 = expected["broadband"]

        def differences(report):
            got = re.match(r"decay T30 (.+?) EDT (.+?) C80 (.+?) rate \d+ in [0-9.]+ s; T30 by band(.*)$", report)
            if got is None:
                return [f"unreadable: {report}"]
            found = [f"T30 {got.group(1)} for {t30} s"] if got.group(1) != f"{t30} s" else []
            found += [f"EDT {got.group(2)} for {edt} s"] if got.group(2) != f"{edt} s" else []
            found += [f"C80 {got.group(3)} for {expected['C80']}"] if got.group(3) != expected["C80"] else []
            for centre, value in (pair.split(":") for pair in got.group(4).split()):
                hz = int(centre)
                name = f"{hz // 1000} kHz" if hz >= 1000 else f"{hz} Hz"
                if value != expected[name][1]:
                    found.append(f"T30 at {name} {value} for {expected[name][1]}")
            return found

        reports = []

        def shown(line):
            if not line.startswith("decay "):
                return False
            reports.append(line)
            return not differences(line)

        try:
            session.until(shown)
        except AssertionError as wait:
            self.fail(f"the editor never showed corvalen analyze's figures ({wait}); the last it showed differs:"
                      f" {differences(reports[-1]) if reports else 'no decay measured'}\n{text}")
        got = re.match(r"decay T30 (.+?) EDT (.+?) ", reports[-1])
        return got.group(1), got.group(2)

    def test_the_figures_shown_equal_corvalen_analyze(self):
        session = EditorSession(HOST, BUNDLE, rate=44100)
        self.addCleanup(session.close)
        shown = []
        for values, arguments in self.CASES:
            with self.subTest(settings=values):
                for name, value in values.items():
                    session.set(name, value)
                shown.append(self.assert_figures_are_the_clis(session, arguments)[0])
                # Undo this case's settings before the next.
                for name in values:
                    session.set(name, DEFAULTS[name])
        # Two different rooms, two different figures.
        self.assertNotEqual(shown[0], shown[1])

    def test_the_figures_follow_the_early_reflections_history(self):
        """Size moved after Time: the early reflections take that Time, and
        keep it when Time alone moves on, in the plug-in and so in the editor.
        `corvalen ir` sets Size before Time, so it renders the same history
        from the preset whose Time is the one Size was moved at, with every
        other value given."""
        session = EditorSession(HOST, BUNDLE, rate=44100)
        self.addCleanup(session.close)
        others = ["--damp", "30%", "--input-bw", "70%", "--early", "-36dB", "--param", "tail=0dB"]
        session.set("small_rooms", 1.0)
        session.set("time", 1.14)
        session.set("size", 40.0)
        moved = self.assert_figures_are_the_clis(session, ["--preset", "Vocal Room", "--size", "40m", *others])
        # Set in index order instead (Size at program 0's Time), the same
        # values sound otherwise: the editor no longer shows that.
        index_order, _ = cli_figures(["--size", "40m", "--time", "1.14s", "--small-rooms"])
        self.assertNotEqual((f"{index_order['broadband'][1]} s", f"{index_order['broadband'][0]} s"), moved)
        session.set("time", 3.0)
        self.assert_figures_are_the_clis(session, ["--preset", "Vocal Room", "--size", "40m", "--time", "3s", *others])


class ScaledEditor(unittest.TestCase):
    def test_twice_the_scale_draws_the_same_editor_twice_as_large(self):
        one = EditorSession(HOST, BUNDLE)
        try:
            small = one.first
        finally:
            one.close()
        two = EditorSession(HOST, BUNDLE, scale=2)
        try:
            self.assertEqual(two.size, (2 * small.size[0], 2 * small.size[1]))
            large = two.first
            # The layout the host reads doubles too.
            self.assertEqual(two.layout["bar:size"], tuple(2 * v for v in one.layout["bar:size"]))
            halved = large.resize(small.size)
            for name in ["row:size", "row:tail", "preset-name"]:
                self.assertLess(difference(region(halved, one.layout[name]), region(small, one.layout[name])), 12.0,
                                f"{name} at 2x is not the 1x drawing enlarged")
            # Text at 2x is drawn at twice the size, not left small: the name's
            # ink spans about twice the rows.
            def ink_rows(image, box):
                part = region(image, box).convert("L")
                return sum(1 for y in range(part.size[1]) if max(part.getpixel((x, y)) for x in range(part.size[0])) > 120)
            x, y, w, h = one.layout["row:time"]
            small_rows = ink_rows(small, (x, y, w, 22))
            large_rows = ink_rows(large, (2 * x, 2 * y, 2 * w, 44))
            self.assertGreaterEqual(small_rows, 8, "text at 1x shorter than 8 px")
            self.assertAlmostEqual(large_rows / small_rows, 2.0, delta=0.3)
        finally:
            two.close()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
