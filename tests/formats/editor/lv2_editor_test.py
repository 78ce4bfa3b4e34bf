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
    "dense": 1.0, "modulation": 60.0, "bass_decay": 1.6,
}
RANGES = {
    "size": (1.0, 300.0), "time": (0.1, 360.0), "damp": (0.0, 100.0), "input_bw": (0.0, 100.0),
    "dry": (-90.0, 0.0), "wet": (-90.0, 0.0), "early": (-90.0, 0.0), "tail": (-90.0, 0.0),
    "small_rooms": (0.0, 1.0),
    "predelay": (0.0, 500.0), "width": (0.0, 150.0), "low_cut": (20.0, 1000.0), "high_cut": (1000.0, 20000.0),
    "balanced_input": (0.0, 1.0),
    "dense": (0.0, 1.0), "modulation": (0.0, 100.0), "bass_decay": (0.5, 2.0),
}
DEFAULTS = {
    "size": 75.0, "time": 3.699, "damp": 30.0, "input_bw": 70.0,
    "dry": -9.0, "wet": -18.0, "early": -36.0, "tail": 0.0, "small_rooms": 0.0,
    "predelay": 0.0, "width": 100.0, "low_cut": 20.0, "high_cut": 20000.0, "balanced_input": 0.0,
    "dense": 0.0, "modulation": 0.0, "bass_decay": 1.0,
}
# Unchanged pixels differ by nothing; a redrawn value text and bar by far more.
CHANGED = 1.0


def pixels_near(image, colour, within=40):
    """How many pixels of the image are within `within` of a colour in each channel."""
    return sum(1 for p in image.getdata() if all(abs(a - b) <= within for a, b in zip(p, colour)))


def warning(image):
    """Pixels in the colour the T30 beside Time takes when Time is out of reach."""
    return pixels_near(image, (245, 170, 60), 30)


def knob_side(image):
    """Where a switch's knob (near white) sits in the image: "left", "right" or None."""
    width, height = image.size
    xs = [x for x in range(width) for y in range(height) if min(image.getpixel((x, y))) > 215]
    if not xs:
        return None
    return "left" if sum(xs) / len(xs) < width / 2 else "right"


def controls(session):
    return [name[4:] for name in session.layout if name.startswith("row:")]


def lv2_presets():
    """Each LV2 preset of the bundle, in the plug-in's order: its label and its port values."""
    manifest = open(os.path.join(BUNDLE, "manifest.ttl")).read()
    labels = dict(re.findall(r"<([^>]+)>\s+a pset:Preset ;.*?rdfs:label \"([^\"]*)\"", manifest, re.S))
    text = open(os.path.join(BUNDLE, "presets.ttl")).read()
    presets = []
    for block in re.split(r"\n(?=<)", text):
        head = re.match(r"<([^>]+#preset(\d+))>", block)
        if not head:
            continue
        uri, body = head.group(1), block
        values = {s: float(v) for s, v in re.findall(r'lv2:symbol "([^"]+)" ;\s*pset:value ([-0-9.eE+]+)', body)}
        presets.append((int(head.group(2)), labels.get(uri, uri), values))
    return {label: values for _, label, values in sorted(presets)}


def menu_shown(line):
    """What a "menu open" report says the menu shows: the group shown, and
    each column's entries by the row they are on."""
    m = re.match(r"^menu open (.*); groups from (\d+): (.*); presets from (\d+): (.*)$", line)
    if not m:
        raise AssertionError(f"not a report of the open menu: {line!r}")
    return m.group(1), m.group(3).split("|"), m.group(5).split("|")


def menu_click(session, name):
    """A click on a box of the preset bar or the menu, and the editor's report
    of what the menu shows after it."""
    x, y = session.centre(name)
    session.press()
    session.xdotool("mousemove", x, y, "click", 1)
    return session.expect("^menu ")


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
        # The room's T30 beside Time follows every setting of the room, as
        # it should: left out of the comparison.
        x, y, w, h = session.layout["room-t30"]

        def without_t30(image):
            image = image.copy()
            image.paste((0, 0, 0), (x, y, x + w, y + h))
            return image
        for name in names:
            with self.subTest(control=name):
                before = without_t30(session.frame())
                session.set(name, HOST_VALUES.get(name, 1.0))
                row = session.layout["row:" + name]
                after = without_t30(session.frame(lambda shot: None if difference(region(before, row), region(without_t30(shot), row)) > CHANGED
                                                  else f"{name} set by the host, its control did not change"))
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
        # Echo Chamber: every value differs from the host's, small rooms too,
        # so each one must be sent.
        _, groups, _ = menu_shown(menu_click(session, "preset-name"))
        _, _, titles = menu_shown(menu_click(session, f"preset-group-{groups.index('Chamber')}"))
        x, y = session.centre(f"preset-preset-{titles.index('Echo Chamber')}")
        session.press()
        session.xdotool("mousemove", x, y, "click", 1)
        # The editor says what it chose first, and the rest in the same idle.
        lines = session.until("^chose ") + session.sync()
        chosen = next((l[len("chose "):] for l in lines if l.startswith("chose ")), None)
        self.assertEqual(chosen, "Chamber: Echo Chamber")
        # The plug-in is asked to apply the preset whole, then told each value.
        messages = [l for l in lines if l.startswith("message ")]
        self.assertTrue(any("preset" in m and chosen in m for m in messages), f"no preset message to the plug-in: {messages}")
        written = dict(writes(lines))
        for symbol, value in presets[chosen].items():
            self.assertIn(symbol, written, f"{chosen}: {symbol} not sent")
            self.assertAlmostEqual(written[symbol], value, delta=1e-6 * max(1.0, abs(value)))
        touches = [l for l in lines if l.startswith("touch ")]
        self.assertEqual(len(touches), 2 * len(presets[chosen]), "each value inside its own gesture")


class PresetMenu(unittest.TestCase):
    """The presets' menu in groups, and the header's steps through them all."""

    def setUp(self):
        self.session = EditorSession(HOST, BUNDLE)
        self.addCleanup(self.session.close)

    def choose(self, name):
        """A click on the row showing a preset's title, and the lines until its values are all sent."""
        x, y = self.session.centre(name)
        self.session.press()
        self.session.xdotool("mousemove", x, y, "click", 1)
        return self.session.until("^chose ") + self.session.sync()

    def test_the_menu_opens_on_the_chosen_group_and_chooses_in_another(self):
        session = self.session
        presets = lv2_presets()
        groups_box, presets_box = session.layout["preset-groups"], session.layout["preset-presets"]
        closed = session.frame()
        shown, groups, titles = menu_shown(menu_click(session, "preset-name"))
        self.assertEqual((shown, titles[0]), ("Hall", "Great Hall"), "opens on the group of the preset chosen, the first")
        self.assertEqual(groups, ["Room", "Chamber", "Hall", "Plate", "Space", "Effect"])
        # Every preset in the group its name gives, in the plug-in's order.
        self.assertEqual(titles, [n.split(": ", 1)[1] for n in presets if n.startswith("Hall: ")])
        hall = session.frame(lambda s: None if difference(region(s, presets_box), region(closed, presets_box)) > CHANGED
                             else "the menu not drawn over the decay")

        # Another group: its presets drawn beside the groups, the menu open.
        shown, _, titles = menu_shown(menu_click(session, f"preset-group-{groups.index('Room')}"))
        self.assertEqual(shown, "Room")
        self.assertEqual(titles, [n.split(": ", 1)[1] for n in presets if n.startswith("Room: ")])
        self.assertIn("Dense Room", titles)
        session.frame(lambda s: None if difference(region(s, presets_box), region(hall, presets_box)) > CHANGED
                      else "the group shown did not change its presets")

        # The newest preset, chosen there: applied, the menu closed.
        lines = self.choose(f"preset-preset-{titles.index('Dense Room')}")
        self.assertIn("chose Room: Dense Room", lines)
        self.assertEqual([l for l in lines if l.startswith("menu ")][-1:], ["menu closed"])
        # The host holds its values: those the editor wrote over those it had.
        held = dict(DEFAULTS, **dict(writes(lines)))
        for symbol, value in presets["Room: Dense Room"].items():
            self.assertAlmostEqual(held.get(symbol), value, delta=1e-6 * max(1.0, abs(value)), msg=symbol)
        session.frame(lambda s: None if difference(region(s, groups_box), region(hall, groups_box)) > CHANGED
                      else "the menu still drawn once closed")

        # Open again, on that preset's group; a click outside closes it and sets nothing.
        shown, _, _ = menu_shown(menu_click(session, "preset-name"))
        self.assertEqual(shown, "Room")
        self.assertEqual(menu_click(session, "row:size"), "menu closed")
        self.assertEqual(writes(session.sync()), [])

    def test_the_header_steps_through_every_preset_in_order_across_groups(self):
        session = self.session
        names = list(lv2_presets())
        x, y = session.centre("preset-next")
        chosen = []
        # Round the whole list and back to the first: every group crossed
        # into and out of, as the host's programs are ordered.
        for _ in names:
            session.xdotool("mousemove", x, y, "click", 1)
            chosen.append(session.expect("^chose ")[len("chose "):])
        self.assertEqual(chosen, names[1:] + names[:1])
        x, y = session.centre("preset-previous")
        session.xdotool("mousemove", x, y, "click", 1)
        self.assertEqual(session.expect("^chose ")[len("chose "):], names[-1], "back from the first, the last")
        # The menu follows the steps: it opens on the group stepped into.
        shown, _, titles = menu_shown(menu_click(session, "preset-name"))
        self.assertEqual(f"{shown}: {titles[-1]}", names[-1])


class Widgets(unittest.TestCase):
    """The switches, a value typed in, the mix kept, the window resized."""

    def setUp(self):
        self.session = EditorSession(HOST, BUNDLE)
        self.addCleanup(self.session.close)

    def switch_box(self, name):
        """The switch within a control's bar box: its first 34 units."""
        x, y, w, h = self.session.layout[name]
        return (x, y - 3, 36, h + 6)

    def test_a_switch_is_drawn_as_a_switch(self):
        session = self.session
        box = self.switch_box("bar:small_rooms")
        x, y, w, h = session.layout["bar:small_rooms"]
        for value, side in ((0.0, "left"), (1.0, "right"), (0.0, "left")):
            with self.subTest(value=value):
                session.set("small_rooms", value)
                shot = session.frame(lambda s: None if knob_side(region(s, box)) == side else f"knob not at the {side}")
                # Beyond the switch the bar's box is the ground: no slider.
                rest = region(shot, (x + 40, y, w - 40, h))
                self.assertEqual(len(rest.getcolors(rest.size[0] * rest.size[1])), 1, "a slider drawn beyond the switch")

    def test_a_value_typed_in_is_set_inside_a_gesture(self):
        session = self.session
        for name, opener, text, expected in (("time", "right", "1.5", 1.5), ("damp", "control", "55 %", 55.0),
                                             ("wet", "right", "off", -90.0)):
            with self.subTest(control=name, opened_by=opener):
                x, y = session.centre("row:" + name)
                session.press()
                if opener == "right":
                    session.xdotool("mousemove", x, y, "click", 3)
                else:
                    session.xdotool("mousemove", x, y, "keydown", "ctrl", "click", 1, "keyup", "ctrl")
                session.expect(f"^typing {name}$")
                session.xdotool("key", *["BackSpace"] * 8)
                session.xdotool("type", "--delay", 20, text)
                session.xdotool("key", "Return")
                lines = session.gestures("bar:" + name, 1)
                touches = [l for l in lines if l.startswith("touch ")]
                self.assertEqual(touches, [f"touch {name} 1", f"touch {name} 0"], lines)
                written = writes(lines)
                self.assertEqual(len(written), 1, lines)
                self.assertEqual(written[0][0], name)
                self.assertAlmostEqual(written[0][1], expected, delta=1e-3 * max(1.0, abs(expected)))
        # Escape leaves the control as it was.
        x, y = session.centre("row:size")
        session.press()
        session.xdotool("mousemove", x, y, "click", 3)
        session.expect("^typing size$")
        session.xdotool("type", "9")
        session.xdotool("key", "Escape")
        self.assertEqual(writes(session.sync()), [])

    def test_the_meters_show_the_levels_the_plugin_sends(self):
        """Each level output the host hands the editor fills its own bar,
        to the length of its dB on the meter's -60..0 dB, red near full
        scale; the other bars stay as they were."""
        session = self.session
        symbols = ["level_in_l", "level_in_r", "level_out_l", "level_out_r"]

        def filled(image, m):
            x, y, w, h = session.layout[f"meter:{m}"]
            row = region(image, (x, y + h // 2, w, 1))
            lit = [x for x in range(w) if max(row.getpixel((x, 0))) - min(row.getpixel((x, 0))) > 60]
            return (max(lit) + 1) / w if lit else 0.0

        for m, symbol in enumerate(symbols):
            for level, red in ((-30.0, False), (-0.5, True), (-90.0, False)):
                with self.subTest(meter=symbol, level=level):
                    before = session.frame()
                    session.set(symbol, level)
                    want = max(0.0, (level + 60.0) / 60.0)
                    shot = session.frame(lambda s: None if abs(filled(s, m) - want) < 0.04
                                         else f"{symbol} at {level} dB fills {filled(s, m):.2f} of its bar, not {want:.2f}")
                    for other in range(4):
                        if other != m:
                            self.assertAlmostEqual(filled(shot, other), filled(before, other), delta=0.02)
                    x, y, w, h = session.layout[f"meter:{m}"]
                    bar = region(shot, (x, y + h // 2, w, 1))
                    self.assertEqual(pixels_near(bar, (240, 90, 70), 30) > 0, red, f"{symbol} at {level} dB")

    def choose_next_preset(self):
        session = self.session
        x, y = session.centre("preset-next")
        session.press()
        session.xdotool("mousemove", x, y, "click", 1)
        return session.until("^chose ") + session.sync()

    def keep_mix_switch(self):
        """The keep Dry/Wet switch alone, without its label."""
        x, y, w, h = self.session.layout["keep-mix"]
        return (x + 4, y, 40, h)

    def toggle_keep_mix(self, on):
        """A click on the switch: the editor says so, and the lines until
        it has sent all that came of it."""
        session = self.session
        x, y = session.centre("keep-mix")
        session.press()
        session.xdotool("mousemove", x, y, "click", 1)
        return session.until(f"^keep mix {'on' if on else 'off'}$") + session.sync()

    def test_the_mix_is_kept_when_the_switch_is_on(self):
        """With the lock on, the plug-in takes the preset's room and keeps
        Dry and Wet, so the editor sends the room alone; off, every value."""
        session = self.session
        presets = lv2_presets()
        for keep, (dry, wet) in ((False, (-20.0, -6.0)), (True, (-20.0, -6.0)), (False, (-3.0, -40.0))):
            with self.subTest(keep=keep):
                session.set("dry", dry)
                session.set("wet", wet)
                lines = self.choose_next_preset()
                chosen = next(l[len("chose "):] for l in lines if l.startswith("chose "))
                written = dict(writes(lines))
                if keep:
                    self.assertNotIn("dry", written, f"{chosen}: {lines}")
                    self.assertNotIn("wet", written, f"{chosen}: {lines}")
                else:
                    self.assertAlmostEqual(written.get("dry"), presets[chosen]["dry"], delta=1e-4, msg=f"{chosen}: {lines}")
                    self.assertAlmostEqual(written.get("wet"), presets[chosen]["wet"], delta=1e-4, msg=f"{chosen}: {lines}")
                # The room is the preset's either way.
                for symbol in ("size", "time", "damp"):
                    self.assertAlmostEqual(written[symbol], presets[chosen][symbol], delta=1e-6 * max(1.0, abs(presets[chosen][symbol])))
                self.toggle_keep_mix(not keep)

    def test_the_lock_reaches_the_plugin_and_survives_reopening(self):
        """The switch sets the plug-in's lock (DPF's key-value message on
        the plug-in's event input); an editor opened again on it, handed the
        lock as DPF's plug-in side hands its state keys to a new editor,
        shows it on and keeps the mix."""
        session = self.session
        box = self.keep_mix_switch()
        session.frame(lambda s: None if knob_side(region(s, box)) == "left" else "the lock is not drawn off")
        for on in (True, False, True):
            with self.subTest(on=on):
                messages = [l for l in self.toggle_keep_mix(on) if l.startswith("message ")]
                self.assertTrue(any(m.endswith(f"keep_mix|{int(on)}|") for m in messages), f"no lock sent to the plug-in: {messages}")
                side = "right" if on else "left"
                session.frame(lambda s: None if knob_side(region(s, box)) == side else f"the lock not drawn at the {side}")
        session.close()

        self.session = session = EditorSession(HOST, BUNDLE)
        self.addCleanup(session.close)
        session.frame(lambda s: None if knob_side(region(s, box)) == "left" else "a new editor not drawn with the lock off")
        # The editor takes it in the host's call, before the host answers.
        self.assertIn("keep mix on", session.command("state keep_mix 1", "^state keep_mix$"))
        session.frame(lambda s: None if knob_side(region(s, box)) == "right" else "the lock handed over is not drawn on")
        session.set("dry", -20.0)
        written = dict(writes(self.choose_next_preset()))
        self.assertIn("size", written)
        self.assertNotIn("dry", written, "the mix kept by the editor opened again")
        # A value DPF never writes changes nothing.
        lines = session.command("state keep_mix 2", "^state keep_mix$") + session.sync()
        self.assertFalse(any(l.startswith("keep mix") for l in lines), lines)

    def test_the_window_resized_by_the_host_draws_the_editor_at_that_size(self):
        session = self.session
        small = session.first
        for factor in (1.5, 0.75):
            with self.subTest(factor=factor):
                width, height = round(small.size[0] * factor), round(small.size[1] * factor)
                session.command(f"resize {width} {height}", f"^resize {width} {height}$")
                session.expect(f"^size {width} {height}$")
                session.size = (width, height)
                # The drawing at the old size may show for a while, and parts
                # of it fill the places of the new one's bars: the frame
                # waited for is the one drawn at the new size.
                names = ["row:size", "row:tail", "preset-name"]

                def unlike(s):
                    scaled = s.resize(small.size)
                    return [n for n in names if difference(region(scaled, session.layout[n]), region(small, session.layout[n])) >= 14.0]

                shot = session.frame(lambda s: None if not unlike(s) else f"{', '.join(unlike(s))} not drawn at the new size")
                resized = shot.resize(small.size)
                for name in names:
                    self.assertLess(difference(region(resized, session.layout[name]), region(small, session.layout[name])), 14.0,
                                    f"{name} at {factor}x is not the editor drawn at that size")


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
    """Broadband T30, EDT, C80 and T30 by band of the wet response (Dry off,
    Wet at 0 dB, as the editor measures), as `corvalen analyze` prints them."""
    cli = os.environ["CORVALEN_CLI"]
    wet = ["--dry", "-90dB", "--wet", "0dB"]
    response = subprocess.run([cli, "ir", "-", "-q", "--rate", "44100", *arguments, *wet], check=True,
                              capture_output=True).stdout
    text = subprocess.run([cli, "analyze", "-"], input=response, check=True, capture_output=True).stdout.decode()
    figures = {}
    c80 = re.search(r"C80 (-?[0-9.]+) dB", text)
    figures["C80"] = f"{c80.group(1)} dB" if c80 else "--"
    for name, edt, t30 in re.findall(r"^  (\S+(?: k?Hz)?)\s+(\S+) s\s+\S+ s\s+(\S+) s", text, re.M):
        figures[name] = (edt, t30)
    return figures, text


class DecayFigures(unittest.TestCase):
    """The figures the editor shows are the command line's for the same
    settings, on the wet response: the mix set in the editor moves none."""

    CASES = [
        ({"size": 20.0, "time": 1.2, "damp": 50.0}, ["--size", "20m", "--time", "1.2s", "--damp", "50%"]),
        ({"size": 10.0, "time": 0.6, "small_rooms": 1.0}, ["--size", "10m", "--time", "0.6s", "--small-rooms"]),
        # The dry impulse loud on top and the wet quiet: still the room's figures.
        ({"size": 30.0, "time": 2.0, "dry": 0.0, "wet": -30.0}, ["--size", "30m", "--time", "2s"]),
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
            if "--" in report:
                return [f"a figure not measured: {report}"]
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
        got = re.match(r"decay T30 (.+?) EDT (.+?) C80 (.+?) rate", reports[-1])
        return got.group(1), got.group(2), got.group(3)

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

    def test_a_time_the_room_does_not_reach_stands_out_beside_time(self):
        """Small rooms off, Time 0.3 s: the engine gives a T30 near 1.4 s,
        written beside Time in the warning's colour; at a Time it reaches,
        in the dim one."""
        session = EditorSession(HOST, BUNDLE, rate=44100)
        self.addCleanup(session.close)
        row = session.layout["row:time"]
        for time_set, reached in ((0.3, False), (3.0, True)):
            with self.subTest(time=time_set):
                session.set("time", time_set)
                t30, _, _ = self.assert_figures_are_the_clis(session, ["--time", f"{time_set}s"])
                seconds = float(t30.split()[0])
                if reached:
                    self.assertLess(abs(seconds / time_set - 1.0), 0.15, t30)
                else:
                    self.assertGreater(seconds, 1.2, t30)
                session.frame(lambda shot: None if (warning(region(shot, row)) > 20) != reached
                              else f"Time {time_set} s, T30 {t30}: the T30 beside Time {'is' if reached else 'is not'} in the warning's colour")

    def test_the_figures_follow_the_early_reflections_history(self):
        """Size moved after Time: the early reflections take that Time, and
        keep it when Time alone moves on, in the plug-in and so in the editor.
        `corvalen ir` sets Size before Time, so it renders the same history
        from the preset whose Time is the one Size was moved at, with every
        other value given."""
        session = EditorSession(HOST, BUNDLE, rate=44100)
        self.addCleanup(session.close)
        others = ["--damp", "30%", "--input-bw", "70%", "--early", "0dB", "--param", "tail=0dB"]
        session.set("small_rooms", 1.0)
        # The early reflections loud, so that their decay shows in the wet response.
        session.set("early", 0.0)
        session.set("time", 1.14)
        session.set("size", 40.0)
        moved = self.assert_figures_are_the_clis(session, ["--preset", "Vocal Room", "--size", "40m", *others])
        # Set in index order instead (Size at program 0's Time), the same
        # values sound otherwise: the editor no longer shows that.
        index_order, _ = cli_figures(["--size", "40m", "--time", "1.14s", "--small-rooms", "--early", "0dB"])
        self.assertNotEqual((f"{index_order['broadband'][1]} s", f"{index_order['broadband'][0]} s", index_order["C80"]), moved)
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
