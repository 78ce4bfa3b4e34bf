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
from editor_session import Host, Xvfb  # noqa: E402

PROBE, MODULE = sys.argv[1:3]


def figures(wanted, *options):
    """The editor's reports (without the time each measurement took) once
    one is wanted, the probe ended then, and the one wanted. The hold is only
    the longest the probe waits."""
    x = Xvfb()
    # At the rate an editor measures at before the host tells it one,
    # so that both editors measure at the plug-in's rate.
    probe = Host([PROBE, MODULE, os.devnull, "--editor", *options, "--rate", "44100", "--hold", "300"], x.display)
    plain = lambda line: re.sub(r" in [0-9.]+ s;", ";", line)
    try:
        found = plain(probe.until(lambda line: line.startswith("decay T30") and wanted(plain(line)))[-1])
    except AssertionError as wait:
        found = wait
    finally:
        probe.quit()
        x.close()
    lines = probe.log
    if probe.process.returncode != 0 or "editor open" not in lines:
        print(f"FAIL: the probe {' '.join(options)} did not run with its editor:", *lines[-20:], sep="\n  ")
        sys.exit(1)
    return [plain(l) for l in lines if l.startswith("decay T30")], found


def main():
    # Program 0's values as a fresh instance holds them, which the session
    # ends at, by the command line.
    cli = os.environ["CORVALEN_CLI"]
    response = subprocess.run([cli, "ir", "-", "-q", "--rate", "44100"], check=True, capture_output=True).stdout
    text = subprocess.run([cli, "analyze", "-"], input=response, check=True, capture_output=True).stdout.decode()
    edt, t30 = re.search(r"^  broadband\s+(\S+) s\s+\S+ s\s+(\S+) s", text, re.M).groups()
    c80 = re.search(r"C80 (-?[0-9.]+) dB", text).group(1)
    fresh = f"decay T30 {t30} s EDT {edt} s C80 {c80} dB"
    # Opened late, the editor holds a fresh instance's settings until the
    # state comes, and then the session's: it measures nothing else.
    opened, learnt = figures(lambda report: not report.startswith(fresh + " "), "--open-late")
    if isinstance(learnt, AssertionError):
        print(f"FAIL: the history made no difference: opened late, the editor shows {fresh} ({learnt})")
        return 1
    # Open through the session, it measures each round as it comes; the
    # last is the one it shows.
    followed, shown = figures(lambda report: report == learnt)
    failures = []
    if isinstance(shown, AssertionError):
        failures.append(f"open through the session, the editor never showed {learnt} ({shown})")
    for name, reports in (("opened late", opened), ("followed", followed)):
        if reports[-1] != learnt:
            failures.append(f"{name}, the editor shows at last {reports[-1]}\n  where opened late it showed {learnt}")
    if failures:
        print("FAIL:", *failures, sep="\n  ")
        return 1
    print(f"opened after the session, the editor shows {learnt}, as the one open through it; a fresh instance: {fresh}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
