#!/usr/bin/env python3
"""How long the schedule's longest pass is while a large config.yaml is loaded again.

Runs build/kolvo (or --exe) in a temporary folder against a recording device on
loopback, with a horn in every one of --seconds consecutive seconds. A few
seconds in, config.yaml is saved again with the same times and about --mb MB of
holidays far in the future, and loaded (the change, and SIGHUP at once). Prints
when each configured second's request reached the device, the longest time
between two requests (a pass of one second plus what held it up) and the
configured seconds that got no request.

    python3 bench/reload_pass.py                     # build/kolvo, 10 MB, 30 seconds
    python3 bench/reload_pass.py --exe other/kolvo --mb 10

Goal: no second missed and the longest time between requests under 1.1 s.
Linux only (SIGHUP).
"""
import argparse
import datetime
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from kolvo_e2e import KolvoRun, schedule_config, upcoming_seconds, wait_entries  # noqa: E402
from scripted_device import ScriptedDevice, answer  # noqa: E402


def holidays(megabytes):
    """Single dates from 2200 on, as many as make about `megabytes` MB."""
    lines = ["holidays:"]
    size, day = 0, datetime.date(2200, 1, 1)
    while size < megabytes * 1_000_000:
        line = f"  - {day.isoformat()}"
        lines.append(line)
        size += len(line) + 1
        day += datetime.timedelta(days=1)
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "kolvo"))
    parser.add_argument("--mb", type=float, default=10)
    parser.add_argument("--seconds", type=int, default=30)
    args = parser.parse_args()
    os.environ["KOLVO_EXE"] = os.path.abspath(args.exe)

    arrivals = []

    def record(index, request):
        arrivals.append(time.time())
        return answer("200 OK")

    big = holidays(args.mb)
    with ScriptedDevice([record]) as dev:
        secs = upcoming_seconds(args.seconds, lead=4)
        running = schedule_config(dev.url + "/horn", secs)
        with KolvoRun(running) as run:
            wait_entries(run, lambda e: e.message.startswith("Kolvo system activated!"),
                         timeout=60)
            while time.time() < secs[2][2]:
                time.sleep(0.05)
            with open(os.path.join(run.folder, "config.yaml"), "w", encoding="utf-8") as f:
                f.write(running + big)
            print(f"saved {os.path.getsize(os.path.join(run.folder, 'config.yaml')):,} bytes "
                  f"at {time.time() - secs[0][2]:.2f} s")
            os.kill(run.proc.pid, signal.SIGHUP)
            while time.time() < secs[-1][2] + 3:
                time.sleep(0.1)
            text = run.output().decode("utf-8", "replace")
    loaded = "Holidays loaded" in text.split("Loading config.yaml again", 1)[-1]
    served = {}
    for t in arrivals:
        served.setdefault(int(t), t)
    for _, hms, second in secs:
        at = served.get(second)
        print(f"{hms}  " + (f"{(at - second) * 1000:7.1f} ms" if at else "missed"))
    gaps = [b - a for a, b in zip(arrivals, arrivals[1:])]
    missed = sum(1 for _, _, second in secs if second not in served)
    print(f"file taken: {'yes' if loaded else 'no'}")
    print(f"longest time between two requests: {max(gaps) * 1000 if gaps else float('nan'):.0f} ms")
    print(f"configured seconds missed: {missed} of {len(secs)}")


if __name__ == "__main__":
    main()
