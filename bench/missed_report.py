#!/usr/bin/env python3
"""What a stop costs the real program with the 30-million-pair file.

Runs build/kolvo (or --exe) with 86,400 times and 350 day entries (every second
of the day, fifty entries per weekday: fifty requests a second) against a
recording device on loopback, stops it with SIGSTOP for --stop seconds, lets it
go on, and prints for each of the next --after seconds how many milliseconds
after the start of that second its first request reached the device (or
"missed"), with the requests that second; then the program's peak resident
memory. The report of the stop's missed times runs right after the horn of the
second the program resumes in: it must leave every later second on time.

The report's own cost, measured in the process, is in kolvo_app_bench.
Linux only (SIGSTOP, /proc).
"""
import argparse
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, HERE)

from big_config import pairs  # noqa: E402
from kolvo_e2e import KolvoRun, log_entries  # noqa: E402
from schedule_timing import rss_kib  # noqa: E402
from scripted_device import ScriptedDevice, answer  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "kolvo"))
    parser.add_argument("--stop", type=float, default=3.0)
    parser.add_argument("--after", type=int, default=8)
    opts = parser.parse_args()
    os.environ["KOLVO_EXE"] = os.path.abspath(opts.exe)

    with ScriptedDevice([answer("200 OK")]) as dev:
        config = "\n".join(pairs(dev.url + "/horn")) + "\n"
        with KolvoRun(config) as run:
            deadline = time.time() + 60
            while len(dev.arrivals) < 100 and time.time() < deadline:
                time.sleep(0.1)
            time.sleep(1.5 - time.time() % 1.0)
            os.kill(run.proc.pid, signal.SIGSTOP)
            time.sleep(opts.stop)
            os.kill(run.proc.pid, signal.SIGCONT)
            resumed = time.time()
            time.sleep(opts.after + 1.5)
            first = int(resumed)
            print(f"stopped {opts.stop:.1f} s; resumed {resumed % 1 * 1000:.0f} ms into a second")
            print(f"{'second':>8}  {'first request (ms after it began)':>34}  requests")
            late = 0
            for second in range(first, first + opts.after + 1):
                hits = sorted(a for a in dev.arrivals if second <= a < second + 1)
                label = "resumed" if second == first else f"+{second - first}"
                if hits:
                    print(f"{label:>8}  {(hits[0] - second) * 1000:34.1f}  {len(hits)}")
                else:
                    late += 1
                    print(f"{label:>8}  {'missed':>34}  0")
            missed = [e for e in log_entries(run.output())
                      if e.message in ("Missed horn time", "More missed horn times")]
            print(f"missed-time lines: {len(missed)}; seconds after resuming without a"
                  f" request: {late}")
            print(f"peak resident memory {rss_kib(run.proc.pid, 'VmHWM:')} KiB")


if __name__ == "__main__":
    main()
