#!/usr/bin/env python3
"""How punctually the real program sounds the horn, and what it costs when idle.

Runs build/kolvo (or --exe) in a temporary folder against a recording device on
loopback, with a schedule naming every one of --seconds consecutive seconds.
Prints, per configured second, how many milliseconds after the start of that
second the request reached the device; then p50, p99, max and the configured
seconds that got no request. Then lets the program idle for --idle seconds and
prints its resident memory and CPU time over that stretch, next to a bare
process that only loads libcurl.

Goals: 0 missed, p99 < 5 ms on an idle machine; anonymous memory (heap,
stacks, written data) within 1 MiB of the baseline; under 20 ms CPU per idle
minute. Resident memory is printed too: it also counts the pages of code the
program and its libraries (libstdc++, libsystemd) have in use.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from kolvo_e2e import KolvoRun, schedule_config, upcoming_seconds  # noqa: E402
from scripted_device import ScriptedDevice, answer  # noqa: E402


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    k = max(0, min(len(ordered) - 1, int(round(p / 100.0 * len(ordered) + 0.5)) - 1))
    return ordered[k]


def rss_kib(pid, field="VmRSS:"):
    """Resident memory now (VmRSS:), at its peak (VmHWM:) or its anonymous part
    (RssAnon:), in KiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1])
    return -1


def cpu_seconds(pid):
    """CPU time of all live threads, in nanosecond resolution (schedstat) where
    available, else in clock ticks."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, ValueError):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def baseline_rss(folder):
    source = os.path.join(HERE, "baseline", "curl_baseline.c")
    exe = os.path.join(folder, "curl_baseline")
    cc = shutil.which("cc") or shutil.which("gcc")
    subprocess.run([cc, "-O2", "-o", exe, source, "-lcurl"], check=True)
    proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        return rss_kib(proc.pid), rss_kib(proc.pid, "RssAnon:")
    finally:
        proc.terminate()
        proc.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "kolvo"))
    parser.add_argument("--seconds", type=int, default=25)
    parser.add_argument("--idle", type=float, default=60.0)
    parser.add_argument("--lead", type=float, default=3.0)
    opts = parser.parse_args()
    os.environ["KOLVO_EXE"] = os.path.abspath(opts.exe)

    arrivals = []

    def record(_index, _request):
        arrivals.append(time.time())
        return answer("200 OK")

    with ScriptedDevice([record]) as device:
        secs = upcoming_seconds(opts.seconds, lead=opts.lead)
        with KolvoRun(schedule_config(device.url + "/horn", secs)) as run:
            end = secs[-1][2] + 2
            while time.time() < end:
                time.sleep(0.1)

            print(f"{'configured':>10}  {'reached device (ms after the second began)':>10}")
            offsets = []
            missed = []
            for _, hms, second in secs:
                hits = [a - second for a in arrivals if second <= a < second + 1]
                if hits:
                    offsets.append(hits[0] * 1000.0)
                    extra = f"  ({len(hits)} requests)" if len(hits) > 1 else ""
                    print(f"{hms:>10}  {hits[0] * 1000.0:8.2f}{extra}")
                else:
                    missed.append(hms)
                    print(f"{hms:>10}  missed")
            stray = [a for a in arrivals if not any(s <= a < s + 1 for _, _, s in secs)]
            print()
            print(f"requests: {len(arrivals)} for {len(secs)} configured seconds"
                  f" ({len(stray)} outside them)")
            print(f"p50 {percentile(offsets, 50):.2f} ms   p99 {percentile(offsets, 99):.2f} ms"
                  f"   max {max(offsets) if offsets else float('nan'):.2f} ms"
                  f"   missed {len(missed)}")

            pid = run.proc.pid
            cpu0 = cpu_seconds(pid)
            time.sleep(opts.idle)
            cpu1 = cpu_seconds(pid)
            rss, anon = rss_kib(pid), rss_kib(pid, "RssAnon:")
            with tempfile.TemporaryDirectory() as folder:
                base, base_anon = baseline_rss(folder)
            per_minute = (cpu1 - cpu0) * 1000.0 * 60.0 / opts.idle
            print(f"idle {opts.idle:.0f} s: CPU {1000.0 * (cpu1 - cpu0):.0f} ms"
                  f" ({per_minute:.1f} ms per minute)")
            print(f"resident memory {rss} KiB; bare libcurl process {base} KiB;"
                  f" difference {(rss - base) / 1024.0:+.2f} MiB")
            print(f"anonymous memory {anon} KiB; bare libcurl process {base_anon} KiB;"
                  f" difference {(anon - base_anon) / 1024.0:+.2f} MiB")


if __name__ == "__main__":
    main()
