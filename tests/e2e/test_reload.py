"""A running kolvo takes a changed config.yaml without a restart: a new time
sounds, a broken, emptied or half-saved file keeps the old times sounding,
SIGHUP loads at once, and a reload never costs a horn without a word."""
import os
import signal
import time
import unittest

from kolvo_e2e import (WEEKDAYS, KolvoRun, log_entries, schedule_config, start_lead, strip_ansi,
                       upcoming_seconds, wait_entries)
from scripted_device import ScriptedDevice, answer

RELOAD_WAIT = 2.0  # the file must keep still this long before it is loaded


def activated(entry):
    return entry.message.startswith("Kolvo system activated!")


def sounded(entry):
    return entry.message.startswith("Sending HTTP request to")


def rewrite(run, text):
    """Saves config.yaml in place, as an editor does."""
    with open(os.path.join(run.folder, "config.yaml"), "w", encoding="utf-8") as f:
        f.write(text)


class Reload(unittest.TestCase):
    def test_a_rewritten_file_sounds_at_its_new_time(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            url = dev.url + "/horn"
            # At first a time an hour away: nothing sounds during the test.
            later = upcoming_seconds(1, lead=3600)
            with KolvoRun(schedule_config(url, later)) as run:
                wait_entries(run, activated, timeout=60)
                new = upcoming_seconds(1, lead=RELOAD_WAIT + start_lead() + 2)
                rewrite(run, schedule_config(url, new))
                wait_entries(run, sounded, timeout=40)
                entries = log_entries(run.output())
                messages = [e.message.rstrip() for e in entries]
                reload_at = [i for i, m in enumerate(messages)
                             if m.startswith("Loading config.yaml again")][0]
                self.assertIn("Why: the file changed", " ".join(entries[reload_at].arguments
                                                                + [messages[reload_at]]))
                self.assertTrue(messages[reload_at + 1].startswith("Config loaded"), messages)
                hit = [e for e in entries if sounded(e)]
                self.assertIn(f"Time: {new[0][1]}", hit[0].arguments)
                self.assertEqual(len(dev.requests), 1)

    def test_a_broken_file_keeps_the_old_times_sounding_and_says_so(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            url = dev.url + "/horn"
            secs = upcoming_seconds(1, lead=RELOAD_WAIT + start_lead() + 4)
            with KolvoRun(schedule_config(url, secs)) as run:
                wait_entries(run, activated, timeout=60)
                rewrite(run, "times: ['08:00:00'\n")  # the bracket never closes
                wait_entries(run, lambda e: e.message.startswith("Config not reloaded"),
                             timeout=20)
                wait_entries(run, sounded, timeout=40)
                messages = [(e.level, e.message.split(" ")[0]) for e in
                            log_entries(run.output())]
                broken = messages.index(("ERROR", "Unmarshal"))
                # No "Config loaded" for a file that is not taken.
                self.assertEqual(messages[broken + 1], ("ERROR", "Config"))
                self.assertEqual(len(dev.requests), 1)

    @unittest.skipIf(os.environ.get("KOLVO_RUNNER"), "Windows has no SIGHUP")
    def test_sighup_loads_the_file_at_once(self):
        # Files a horn can sound with: one with which none can is not taken.
        every_day = "horn:\n  url: http://127.0.0.1:9/horn\ndays: [" + ", ".join(WEEKDAYS) + "]\n"
        with KolvoRun(every_day + "times: ['08:00:00']\n") as run:
            wait_entries(run, activated, timeout=60)
            rewrite(run, every_day + "times: ['09:30:00']\n")
            asked = time.monotonic()
            os.kill(run.proc.pid, signal.SIGHUP)
            wait_entries(run, lambda e: e.message.startswith("Loading config.yaml again"),
                         timeout=10)
            self.assertLess(time.monotonic() - asked, RELOAD_WAIT)
            loaded = wait_entries(run, lambda e: e.message.startswith("Config loaded"), count=2)
            self.assertIn("[09:30:00]", loaded[1].message + " ".join(loaded[1].arguments))
            text = run.output().decode("utf-8", "replace")
            self.assertIn("a reload was asked for", text)
            # Loaded once: the change itself does not load it a second time.
            time.sleep(RELOAD_WAIT + 1.5)
            self.assertEqual(run.output().count(b"Loading config.yaml again"), 1)
            self.assertIsNone(run.proc.poll())


def write_parts(run, parts):
    """Writes config.yaml in place in steps: (pause before, text appended)."""
    path = os.path.join(run.folder, "config.yaml")
    with open(path, "w", encoding="utf-8") as f:
        for pause, text in parts:
            time.sleep(pause)
            f.write(text)
            f.flush()


def not_reloaded(entry):
    return entry.level == "ERROR" and entry.message.startswith("Config not reloaded")


class ReloadNeverSilences(unittest.TestCase):
    """Each row writes a file that must not be taken while kolvo runs: the times
    that run sound, twice, and "Config not reloaded" says why."""

    def run_row(self, make_parts, why):
        with ScriptedDevice([answer("200 OK")]) as dev:
            url = dev.url + "/horn"
            # Room for the writes (up to 4.5 s apart), the 2 s of keeping still and the judging.
            secs = upcoming_seconds(3, lead=start_lead() + 9)
            running = schedule_config(url, [secs[0], secs[2]])
            with KolvoRun(running) as run:
                wait_entries(run, activated, timeout=60)
                write_parts(run, make_parts(running))
                refused = wait_entries(run, not_reloaded, timeout=20)
                wait_entries(run, sounded, count=2, timeout=40)
                self.assertEqual(len(dev.requests), 2)
                self.assertIn("Why: " + why, " ".join(refused[0].arguments + [refused[0].message]))
                self.assertNotIn(b"Config loaded", run.output().split(b"Loading config.yaml again")[1]
                                 .split(b"Config not reloaded")[0])

    def test_an_emptied_file(self):
        self.run_row(lambda running: [(0, "")], "config.yaml is empty")

    def test_a_file_saved_in_two_parts_four_and_a_half_seconds_apart(self):
        def parts(running):
            cut = running.index("days:")
            return [(0, running[:cut]), (4.5, running[cut:])]
        self.run_row(parts, "no horn could sound with it: days is empty")

    def test_a_file_with_a_syntax_fault(self):
        self.run_row(lambda running: [(0, running + "times: ['08:00:00'\n")],
                     "config.yaml does not decode")


def held_answer(seconds):
    def step(index, request):
        time.sleep(seconds)
        return answer("200 OK")
    return step


@unittest.skipIf(os.environ.get("KOLVO_RUNNER"), "Windows has no SIGHUP")
class ReloadKeepsTheRecord(unittest.TestCase):
    def test_times_passed_during_a_held_horn_and_a_sighup_are_reported_missed(self):
        with ScriptedDevice([held_answer(4), answer("200 OK")]) as dev:
            url = dev.url + "/horn"
            secs = upcoming_seconds(3, lead=start_lead() + 3)
            with KolvoRun(schedule_config(url, secs)) as run:
                wait_entries(run, activated, timeout=60)
                while len(dev.requests) < 1:
                    time.sleep(0.02)
                time.sleep(0.5)  # during the request
                os.kill(run.proc.pid, signal.SIGHUP)
                missed = wait_entries(run, lambda e: e.message.startswith("Missed horn time"),
                                      count=2, timeout=20)
                times = sorted(a for e in missed for a in e.arguments if a.startswith("Time: "))
                self.assertEqual(times, [f"Time: {secs[1][1]}", f"Time: {secs[2][1]}"])
                self.assertEqual(len(dev.requests), 1)

    def test_a_large_file_loaded_while_a_horn_time_passes_lets_that_horn_sound(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            url = dev.url + "/horn"
            secs = upcoming_seconds(1, lead=start_lead() + 6)
            running = schedule_config(url, secs)
            with KolvoRun(running) as run:
                wait_entries(run, activated, timeout=60)
                special = ["special:"]
                for i in range(60_000):
                    year = 2100 + i // 365
                    special.append(f"  - dates: ['{year}-{1 + i % 12:02d}-{1 + i % 28:02d}']")
                    special.append("    times: ['09:00:00']")
                write_parts(run, [(0, running + "\n".join(special) + "\n")])
                os.kill(run.proc.pid, signal.SIGHUP)
                wait_entries(run, sounded, timeout=40)
                loaded = wait_entries(run, lambda e: e.message.startswith("Special days loaded"),
                                      timeout=60)
                self.assertTrue(loaded)
                self.assertEqual(len(dev.requests), 1)
                text = strip_ansi(run.output()).decode("utf-8", "replace")
                self.assertNotIn("Missed horn time", text)


if __name__ == "__main__":
    unittest.main()
