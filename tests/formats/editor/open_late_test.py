"""An editor opened on an instance that has played shows its decay.

    open_late_test.py EDITOR_PROBE MODULE

The probe's session moves Size after Time and ends at program 0's values
with the early reflections keeping the Time of the round before. An editor
open through the session follows each change; one opened only after it
learns that history from the plug-in's state, which DPF's CLAP wrapper
hands it at open. Both must show the same figures, and not those of a fresh
instance at the same values (as `corvalen ir` renders them). DPF's VST3
editor takes the state through the host's connection of its two halves,
which our VST3 host does not make, so VST3 is not tried here.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from editor_session import Xvfb  # noqa: E402

PROBE, MODULE = sys.argv[1:3]


def last_figures(*options):
    x = Xvfb()
    try:
        env = dict(os.environ, DISPLAY=x.display, CORVALEN_EDITOR_REPORT="1")
        # At the rate an editor measures at before the host tells it one,
        # so that both editors measure at the plug-in's rate.
        run = subprocess.run([PROBE, MODULE, os.devnull, "--editor", *options, "--rate", "44100", "--hold", "3"], capture_output=True,
                             text=True, env=env, timeout=60)
    finally:
        x.close()
    lines = (run.stdout + run.stderr).splitlines()
    if run.returncode != 0 or "editor open" not in lines:
        print(f"FAIL: the probe {' '.join(options)} did not run with its editor:", *lines[-20:], sep="\n  ")
        sys.exit(1)
    # The report without the time the measurement took.
    reports = [re.sub(r" in [0-9.]+ s;", ";", l) for l in lines if l.startswith("decay T30")]
    if not reports:
        print(f"FAIL: the editor {' '.join(options)} measured nothing:", *lines[-20:], sep="\n  ")
        sys.exit(1)
    return reports


def main():
    followed = last_figures()
    opened = last_figures("--open-late")
    # Program 0's values as a fresh instance holds them, which the session
    # ends at, by the command line.
    cli = os.environ["CORVALEN_CLI"]
    response = subprocess.run([cli, "ir", "-", "-q", "--rate", "44100"], check=True, capture_output=True).stdout
    text = subprocess.run([cli, "analyze", "-"], input=response, check=True, capture_output=True).stdout.decode()
    edt, t30 = re.search(r"^  broadband\s+(\S+) s\s+\S+ s\s+(\S+) s", text, re.M).groups()
    c80 = re.search(r"C80 (-?[0-9.]+) dB", text).group(1)
    fresh = f"decay T30 {t30} s EDT {edt} s C80 {c80} dB"
    failures = []
    if opened[-1] != followed[-1]:
        failures.append(f"opened late: {opened[-1]}\n  followed:    {followed[-1]}")
    if opened[-1].startswith(fresh + " "):
        failures.append(f"the history made no difference: {fresh}")
    if failures:
        print("FAIL:", *failures, sep="\n  ")
        return 1
    print(f"opened after the session, the editor shows {opened[-1]}, as the one open through it; a fresh instance: {fresh}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
