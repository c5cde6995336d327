"""A running kolvo takes a changed config.yaml without a restart: a new time
sounds, a broken file keeps the old times sounding, SIGHUP loads at once."""
import os
import signal
import time
import unittest

from kolvo_e2e import (KolvoRun, log_entries, schedule_config, start_lead, upcoming_seconds,
                       wait_entries)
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
                self.assertEqual(messages[broken + 1:broken + 3],
                                 [("INFO", "Config"), ("ERROR", "Config")])
                self.assertEqual(len(dev.requests), 1)

    @unittest.skipIf(os.environ.get("KOLVO_RUNNER"), "Windows has no SIGHUP")
    def test_sighup_loads_the_file_at_once(self):
        with KolvoRun("times: ['08:00:00']\n") as run:
            wait_entries(run, activated, timeout=60)
            rewrite(run, "times: ['09:30:00']\n")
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


if __name__ == "__main__":
    unittest.main()
