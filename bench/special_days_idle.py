#!/usr/bin/env python3
"""What the real program costs idle with 1,000 special entries, next to the
same file without them.

Runs build/kolvo (or --exe) twice in a temporary folder, each time for --idle
seconds without a horn time coming: once with the school timetable alone, once
with 1,000 `special` entries added, one of which covers today (so every pass
reads a special day's times). Prints the CPU time of each run (all threads,
from /proc) scaled to one minute. The per-pass cost itself comes from
kolvo_schedule_bench (bench/schedule_special_bench.cpp).

Goal: under 20 ms CPU per idle minute with the entries, as without them.
Linux only (it reads /proc).
"""
import argparse
import datetime
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, HERE)

from kolvo_e2e import KolvoRun  # noqa: E402
from schedule_timing import cpu_seconds  # noqa: E402

ROOT_CONFIG = """horn:
  url: http://127.0.0.1:9/horn
  username: admin
  password: secret
times: [08:00:00, 08:45:00, 09:40:00, 10:35:00, 11:30:00, 12:25:00, 13:20:00, 14:15:00]
days: [Monday, Tuesday, Wednesday, Thursday, Friday]
holidays: [--12-25]
"""


def special_block(count, today):
    """`count` entries: one covering today with a time that does not come while
    measuring (the second before now), the others on dates to come."""
    now = datetime.datetime.now() - datetime.timedelta(seconds=1)
    lines = ["special:",
             f"  - dates: [{today.isoformat()}]",
             f"    times: ['{now.strftime('%H:%M:%S')}']"]
    base = today + datetime.timedelta(days=400)
    for i in range(count - 1):
        first = base + datetime.timedelta(days=3 * i)
        last = first + datetime.timedelta(days=1)
        lines.append(f"  - dates: [{first.isoformat()}, '{first.isoformat()}..{last.isoformat()}',"
                     f" '--{i % 12 + 1:02d}-{i % 28 + 1:02d}']")
        lines.append("    times: [08:30:00, 10:00:00, 11:30:00, 13:00:00]")
    return "\n".join(lines) + "\n"


def idle_cpu_per_minute(config_text, idle):
    with KolvoRun(config_text) as run:
        run.wait_for(b"Kolvo system activated!", timeout=30)
        time.sleep(2)  # past start-up
        pid = run.proc.pid
        cpu0 = cpu_seconds(pid)
        time.sleep(idle)
        cpu1 = cpu_seconds(pid)
        return (cpu1 - cpu0) * 1000.0 * 60.0 / idle


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "kolvo"))
    parser.add_argument("--idle", type=float, default=60.0)
    parser.add_argument("--entries", type=int, default=1000)
    opts = parser.parse_args()
    os.environ["KOLVO_EXE"] = os.path.abspath(opts.exe)
    today = datetime.date.today()
    plain = idle_cpu_per_minute(ROOT_CONFIG, opts.idle)
    special = idle_cpu_per_minute(ROOT_CONFIG + special_block(opts.entries, today), opts.idle)
    print(f"idle CPU per minute, timetable only: {plain:.1f} ms")
    print(f"idle CPU per minute, {opts.entries} special entries (today special): {special:.1f} ms")
    print("goal: under 20 ms per idle minute:", "met" if special < 20.0 else "NOT met")


if __name__ == "__main__":
    main()
