"""Saves and reload requests in any order while kolvo runs: the newest file
saved is the one that runs, each time of a file taken that passed before it
was taken is sounded or reported missed, and a stop drops a reload under way."""
import os
import signal
import sys
import tempfile
import time
import unittest

from kolvo_e2e import (WEEKDAYS, KolvoRun, log_entries, schedule_config, smoke, strip_ansi,
                       upcoming_seconds, wait_entries)
from scripted_device import ScriptedDevice, answer
from test_systemd_service import DatagramSocket

HAS_SIGHUP = not os.environ.get("KOLVO_RUNNER")
MONTH_DAYS = [f"{m:02d}-{d:02d}" for m, days in
              zip(range(1, 13), [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31])
              for d in range(1, days + 1)]


def activated(entry):
    return entry.message.startswith("Kolvo system activated!")


def config_loaded(entry):
    return entry.message.startswith("Config loaded")


def one_date_entries(megabytes, line):
    """Lines of one date each from 2200 on, each `line` formatted with the
    date, until about `megabytes` MB: quick to write even for 16 MB."""
    out, size, year = [], 0, 2200
    while size < megabytes * 1_000_000:
        block = "".join(line.format(f"{year}-{md}") for md in MONTH_DAYS)
        out.append(block)
        size += len(block)
        year += 1
    return "".join(out)


def big_holidays(megabytes):
    return "holidays:\n" + one_date_entries(megabytes, "  - {}\n")


def big_special(megabytes):
    return "special:\n" + one_date_entries(megabytes, "  - {{dates: [{}], times: ['09:00:00']}}\n")


def every_day(url, hms):
    """A file with the one time `hms` on every day."""
    text = schedule_config(url, [("Monday", hms, 0)])
    return text.split("days:")[0] + "days: [" + ", ".join(WEEKDAYS) + "]\n"


def save(folder, text):
    """Saves config.yaml as many editors do: a new file renamed over the old,
    so a read under way keeps the file it opened."""
    path = os.path.join(folder, "config.yaml")
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".new", path)


def ran_when_due(hms, loaded):
    """Whether the file whose own time is `hms` was taken and still ran in
    that second: a file the next one replaced before its time never had to
    sound it. A swap in the very second is either side of that pass, so only a
    later swap counts."""
    for i, entry in enumerate(loaded):
        if f"[{hms}]" in entry.message + " ".join(entry.arguments):
            after = loaded[i + 1:]
            return not after or after[0].stamp[-len("HH:MM:SS"):] > hms
    return False


def shortened(text):
    """The output with its long lines (a large file's dates) cut, for a message."""
    return "\n".join(line if len(line) <= 200 else line[:200] + " ..."
                     for line in text.split("\n"))


def time_arguments(entries, predicate):
    return {a[len("Time: "):] for e in entries if predicate(e) for a in e.arguments
            if a.startswith("Time: ")}


# Each row: (seconds after a whole second, step). A step saves a file whose
# own time is the first whole second `near` s after the save (with `extra`
# after its times), or asks for a reload. The seconds are placed around the
# passes, which fall just after each whole second; no two files share a time.
SAVE_THEN_SIGHUP = [(0.3, ("save", 0.5, None)), (1.5, ("hup",))]
BIG_SIGHUP_THEN_SMALL_SAVE = [(0.1, ("save", 5.0, lambda: big_holidays(15))), (0.9, ("hup",)),
                              (1.2, ("save", 2.0, None))]
TWO_SAVES = [(0.7, ("save", 1.5, None)), (1.2, ("save", 2.5, None))]


class SavePatterns(unittest.TestCase):
    def run_pattern(self, steps):
        with ScriptedDevice([answer("200 OK")]) as dev:
            url = dev.url + "/horn"
            with KolvoRun(every_day(url, upcoming_seconds(1, lead=3600)[0][1])) as run:
                wait_entries(run, activated, timeout=60)
                # Bodies first: writing a large one must not shift the steps.
                bodies = [step[2]() if step[0] == "save" and step[2] else ""
                          for _, step in steps]
                start = int(time.time()) + 1
                saved = []  # the own time of each file saved, in order
                for (offset, step), body in zip(steps, bodies):
                    time.sleep(max(0.0, start + offset - time.time()))
                    if step[0] == "hup":
                        os.kill(run.proc.pid, signal.SIGHUP)
                        continue
                    near = int(time.time() + step[1]) + 1
                    hms = time.strftime("%H:%M:%S", time.localtime(near))
                    save(run.folder, every_day(url, hms) + body)
                    self.assertNotIn(hms, [t for t, _ in saved])
                    saved.append((hms, near))
                newest = saved[-1][0]
                wait_entries(run, lambda e: config_loaded(e) and f"[{newest}]" in
                             e.message + " ".join(e.arguments), timeout=120)
                # Past the newest file's time, and a pass more for its report.
                while time.time() < max(near for _, near in saved) + 2.5:
                    time.sleep(0.1)
                entries = log_entries(run.output())
                text = strip_ansi(run.output()).decode("utf-8", "replace")
        loaded = [e for e in entries if config_loaded(e)]
        self.assertIn(f"[{newest}]", loaded[-1].message + " ".join(loaded[-1].arguments),
                      "the newest file saved runs")
        sounded = time_arguments(entries, lambda e: e.message.startswith("Sending HTTP request"))
        missed = time_arguments(entries, lambda e: e.message.startswith("Missed horn time"))
        for hms, _ in saved:
            if hms == newest or ran_when_due(hms, loaded):
                self.assertTrue(hms in sounded or hms in missed,
                                f"{hms} neither sounded nor reported:\n{shortened(text)}")
        return sounded, missed

    @unittest.skipUnless(HAS_SIGHUP, "Windows has no SIGHUP")
    def test_a_save_then_a_reload_asked_for_1_2_s_later(self):
        sounded, missed = self.run_pattern(SAVE_THEN_SIGHUP)
        # Its time came before the request: the old file ran then.
        self.assertEqual(len(missed), 1)

    @unittest.skipUnless(HAS_SIGHUP, "Windows has no SIGHUP")
    def test_a_reload_of_a_15_mb_file_then_a_small_save_0_3_s_later(self):
        self.run_pattern(BIG_SIGHUP_THEN_SMALL_SAVE)

    @smoke
    def test_two_saves_0_5_s_apart(self):
        self.run_pattern(TWO_SAVES)


@unittest.skipUnless(sys.platform.startswith("linux") and HAS_SIGHUP,
                     "a stop by SIGTERM is the Linux service's")
class StopDuringAReload(unittest.TestCase):
    def test_sigterm_during_a_15_mb_reload_makes_kolvo_system_stopped_the_last_line(self):
        url = "http://127.0.0.1:9/horn"
        with tempfile.TemporaryDirectory(prefix="kolvo-notify-") as folder:
            # Under a service manager SIGTERM asks for a stop.
            notify = DatagramSocket(os.path.join(folder, "notify"))
            try:
                with KolvoRun(every_day(url, upcoming_seconds(1, lead=3600)[0][1]),
                              env={"NOTIFY_SOCKET": notify.path}) as run:
                    notify.wait_for(lambda d: d.startswith(b"READY=1"), 60)
                    with open(os.path.join(run.folder, "config.yaml"), "w",
                              encoding="utf-8") as f:
                        f.write(every_day(url, "09:00:00") + big_special(15))
                    os.kill(run.proc.pid, signal.SIGHUP)
                    wait_entries(run, lambda e: e.message.startswith("Loading config.yaml again"),
                                 timeout=10)
                    time.sleep(1)
                    os.kill(run.proc.pid, signal.SIGTERM)
                    # Within the stop's own limit (the unit's TimeoutStopSec), whatever the file.
                    self.assertEqual(run.proc.wait(timeout=70), 0)
                    entries = log_entries(run.output())
                    text = strip_ansi(run.output()).decode("utf-8", "replace")
            finally:
                notify.close()
        self.assertTrue(entries[-1].message.startswith("Kolvo system stopped"), text[-3000:])
        self.assertEqual(sum(1 for e in entries if config_loaded(e)), 1,
                         "a file that never ran shows no Config loaded")


if __name__ == "__main__":
    unittest.main()
