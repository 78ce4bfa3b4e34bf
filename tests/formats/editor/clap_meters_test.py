"""The CLAP editor's meters move with the audio the host plays.

    clap_meters_test.py EDITOR_PROBE MODULE

The probe plays its session through the module with the editor open; the
plug-in's level outputs reach the editor through DPF's CLAP wrapper, and
the editor says when each meter first rises off its floor, with the level.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from editor_session import Host, Xvfb  # noqa: E402

PROBE, MODULE = sys.argv[1:3]
METERS = ["input left", "input right", "output left", "output right"]


def main():
    x = Xvfb()
    probe = Host([PROBE, MODULE, os.devnull, "--editor"], x.display)
    risen = {}
    try:
        while len(risen) < len(METERS):
            meter, level = re.match(r"^meter (\d) up (-?[0-9.]+)$", probe.expect(r"^meter \d up ")).groups()
            risen.setdefault(int(meter), float(level))
    except AssertionError as wait:
        print(f"FAIL: not every meter moved ({wait}); risen: {risen}")
        return 1
    finally:
        probe.quit()
        x.close()
    if "editor open" not in probe.log:
        print("FAIL: the probe did not open its editor:", *probe.log[-20:], sep="\n  ")
        return 1
    failures = [f"{METERS[m]} rose to {level} dB, above full scale" for m, level in risen.items() if level > 0.0]
    if sorted(risen) != list(range(len(METERS))):
        failures.append(f"meters risen: {sorted(risen)}")
    if failures:
        print("FAIL:", *failures, sep="\n  ")
        return 1
    print("each meter rose with the audio: " + ", ".join(f"{METERS[m]} {risen[m]} dB" for m in sorted(risen)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
