"""A preset chosen in the CLAP editor is applied by the plug-in.

    clap_preset_test.py EDITOR_PROBE MODULE.clap LV2_BUNDLE

The editor opens in editor-probe on an X server of its own; a click on the
preset's name opens the menu and a click on a preset chooses it. When the
probe ends, the plug-in's parameters must hold that preset's values, as the
bundle's LV2 preset of the same name lists them (CLAP has no programs in
DPF: the editor is how a user reaches the presets there).
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from editor_session import Host, Xvfb, blank, frame  # noqa: E402
import lv2_editor_test  # noqa: E402  (its reading of the bundle's presets)

PROBE, MODULE, BUNDLE = sys.argv[1:4]
lv2_editor_test.BUNDLE = BUNDLE


def symbols():
    """Each parameter's LV2 symbol by its name, as the bundle lists them."""
    text = open(os.path.join(BUNDLE, "Corvalen_dsp.ttl")).read()
    return dict(re.findall(r'lv2:name "([^"]+)" ;\s*lv2:symbol "([^"]+)"', text))


def main():
    x = Xvfb()
    # The hold is only the longest the probe waits for the clicks: the test
    # ends it once the editor has chosen.
    probe = Host([PROBE, MODULE, os.devnull, "--editor", "--hold", "300"], x.display)
    try:
        probe.until("^state:")
        # The editor drawn in the probe's window (at 0, 0): there to be clicked.
        frame(x.display, (0, 0, 780, 480), blank)
        xdo = lambda *a: subprocess.run(["xdotool", *map(str, a)], check=True, env=dict(os.environ, DISPLAY=x.display))
        # The preset's name box, then the sixth preset of the group the menu
        # opens on (layout units at scale 1, formats/editor/EditorLayout.h:
        # the presets' column from 496, rows of 19 from 64); the editor takes
        # the clicks in turn.
        xdo("mousemove", 464 + 134, 12 + 14, "click", 1)
        xdo("mousemove", 496 + 20, 64 + 19 * 5 + 9, "click", 1)
        probe.until("^chose ")
    except AssertionError as wait:
        print("FAIL:", wait)
        return 1
    finally:
        probe.quit()
        x.close()
    lines = probe.log
    chosen = next((l[len("chose "):] for l in lines if l.startswith("chose ")), None)
    if chosen is None:
        print("FAIL: no preset chosen in the editor:", lines[-20:])
        return 1
    presets = lv2_editor_test.lv2_presets()
    if chosen not in presets:
        print(f"FAIL: the editor chose {chosen!r}, not one of the bundle's presets")
        return 1
    by_name = symbols()
    values = {by_name.get(m.group(1)): float(m.group(2)) for m in (re.match(r"value (.+) (\S+)$", l) for l in lines) if m}
    failures = [f"{s}: {values.get(s)} where {chosen} holds {v}" for s, v in presets[chosen].items()
                if s not in values or abs(values[s] - v) > 1e-5 * max(1.0, abs(v))]
    if failures:
        print("FAIL: the plug-in does not hold the preset's values:", *failures, sep="\n  ")
        print("the probe printed:", *lines[-40:], sep="\n  ")
        return 1
    print(f"chose {chosen} in the CLAP editor; the plug-in holds its {len(presets[chosen])} values")
    return 0


if __name__ == "__main__":
    sys.exit(main())
