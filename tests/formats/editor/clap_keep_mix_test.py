"""The mix lock switched in the CLAP editor is the plug-in's.

    clap_keep_mix_test.py EDITOR_PROBE MODULE.clap

The editor opens in editor-probe on an X server of its own and a click
turns its keep Dry/Wet switch on: the state the plug-in then saves holds
the lock on. The editor is closed and a new one opened on the same
instance, which DPF's CLAP wrapper hands the plug-in's state keys: it shows
the lock on, drawn and reported, without a click.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from editor_session import Host, Xvfb, blank, frame, region  # noqa: E402
from lv2_editor_test import knob_side  # noqa: E402

PROBE, MODULE = sys.argv[1:3]
# The switch in layout units at scale 1 (EditorLayout.h's kKeepMix, less
# its label), in the probe's window at 0, 0.
SWITCH = (248, 12, 40, 28)


def main():
    x = Xvfb()
    # The holds are only the longest the probe waits: the test ends each.
    probe = Host([PROBE, MODULE, os.devnull, "--editor", "--reopen", "--hold", "300"], x.display)
    try:
        probe.until("^state:")
        frame(x.display, (0, 0, 780, 480), blank)
        frame(x.display, (0, 0, 780, 480), lambda s: None if knob_side(region(s, SWITCH)) == "left" else "the lock not drawn off")
        subprocess.run(["xdotool", "mousemove", str(SWITCH[0] + 20), str(SWITCH[1] + 14), "click", "1"], check=True,
                       env=dict(os.environ, DISPLAY=x.display))
        probe.until("^keep mix on$")
        probe.process.stdin.write("quit\n")
        probe.process.stdin.flush()
        saved = probe.expect("^keep_mix ")
        # The new editor is handed the lock as it opens, before the probe
        # says it is open.
        reopening = probe.until("^editor open$")
        if "keep mix on" not in reopening:
            raise AssertionError(f"the editor opened again does not take the lock on: {reopening}")
        frame(x.display, (0, 0, 780, 480), lambda s: None if knob_side(region(s, SWITCH)) == "right" else "the lock not drawn on")
    except AssertionError as wait:
        print("FAIL:", wait)
        return 1
    finally:
        probe.quit()
        x.close()
    if saved != "keep_mix 1":
        print(f"FAIL: after the click the plug-in saves {saved!r}, not the lock on")
        return 1
    print("the lock turned on in the CLAP editor is saved by the plug-in and shown by a new editor")
    return 0


if __name__ == "__main__":
    sys.exit(main())
