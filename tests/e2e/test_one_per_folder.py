"""One kolvo per folder: a second copy on the same config.yaml ends at once,
sends nothing, and names the copy that runs; a killed copy leaves no lock."""
import os
import signal
import tempfile
import time
import unittest

from kolvo_e2e import (KolvoRun, horn_entries, log_entries, schedule_config, upcoming_seconds,
                       wait_entries)
from scripted_device import ScriptedDevice, answer

ALREADY = "Kolvo is already running in this folder"


def activated(entry):
    return entry.message.startswith("Kolvo system activated!")


def under_emulator():
    return bool(os.environ.get("KOLVO_RUNNER"))


class OnePerFolder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="kolvo-e2e-lock-")
        # The second copy reaches the folder by another path: a link to it.
        self.other_path = self.folder.name + "-link"
        os.symlink(self.folder.name, self.other_path)

    def tearDown(self):
        os.unlink(self.other_path)
        self.folder.cleanup()

    def second_copy_ends(self, first):
        with KolvoRun(folder=self.other_path) as second:
            second.proc.wait(timeout=60)
            self.assertNotEqual(second.proc.returncode, 0)
            entries = log_entries(second.output())
            self.assertEqual([(e.level, e.message.rstrip()) for e in entries],
                             [("ERROR", ALREADY)])
            pid = [a for a in entries[0].arguments if a.startswith("Process ID: ")]
            if not pid:  # the arguments fit on the line itself
                self.assertIn("Process ID: ", entries[0].message)
            ids = pid[0] if pid else entries[0].message
            if not under_emulator():
                self.assertIn(f"Process ID: {first.proc.pid}", ids)

    def test_a_second_copy_ends_and_the_first_keeps_sounding(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(12)
            configured = [secs[0], secs[11]]
            config = schedule_config(dev.url + "/horn", configured)
            with KolvoRun(config, folder=self.folder.name) as first:
                wait_entries(first, activated, timeout=60)
                self.second_copy_ends(first)
                wait_entries(first, lambda e: e.message.startswith("Sending HTTP request to"),
                             count=2, timeout=40)
                self.assertEqual(len(dev.requests), 2)
                self.assertEqual([e.level for e in horn_entries(first.output())],
                                 ["INFO", "INFO"])

    def test_a_copy_killed_outright_leaves_no_lock(self):
        with KolvoRun(folder=self.folder.name) as first:
            wait_entries(first, activated, timeout=60)
            os.killpg(first.proc.pid, signal.SIGKILL)
            first.proc.wait()
        with KolvoRun(folder=self.other_path) as again:
            wait_entries(again, activated, timeout=60)
            time.sleep(1.5)
            self.assertIsNone(again.proc.poll())
            self.assertNotIn(ALREADY.encode(), again.output())


if __name__ == "__main__":
    unittest.main()
