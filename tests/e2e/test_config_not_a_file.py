"""config.yaml that is not a plain file (here a named pipe nobody writes to)
is refused at once: kolvo says what it is and keeps serving, kolvo-check
exits 2 without waiting."""
import os
import subprocess
import tempfile
import time
import unittest

from kolvo_e2e import (KolvoRun, check_command, clean_environment, schedule_config, start_lead,
                       strip_ansi, upcoming_seconds, wait_entries)
from scripted_device import ScriptedDevice, answer


def activated(entry):
    return entry.message.startswith("Kolvo system activated!")


@unittest.skipIf(os.environ.get("KOLVO_RUNNER"), "a named pipe in a folder is a POSIX thing")
class NamedPipe(unittest.TestCase):
    def test_kolvo_names_it_within_a_second_and_starts(self):
        with tempfile.TemporaryDirectory(prefix="kolvo-e2e-") as folder:
            os.mkfifo(os.path.join(folder, "config.yaml"))
            with KolvoRun(folder=folder) as run:
                started = time.monotonic()
                wait_entries(run, activated, timeout=60)
                # The start-up check's verdict follows the activation line.
                deadline = time.monotonic() + 60
                while True:
                    text = strip_ansi(run.output()).decode("utf-8", "replace")
                    if "config.yaml is not a plain file" in text or time.monotonic() > deadline:
                        break
                    time.sleep(0.05)
                self.assertIn("open config.yaml: is a named pipe, not a file", text)
                self.assertIn("config.yaml is not a plain file", text)
                self.assertNotIn("File not found", text)
                self.assertLess(time.monotonic() - started, 10)  # never waits on the pipe
                self.assertIsNone(run.proc.poll())

    def test_a_pipe_put_in_place_while_kolvo_runs_is_refused_and_the_horn_sounds(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(1, lead=start_lead() + 6)
            with KolvoRun(schedule_config(dev.url + "/horn", secs)) as run:
                wait_entries(run, activated, timeout=60)
                path = os.path.join(run.folder, "config.yaml")
                os.remove(path)
                os.mkfifo(path)
                refused = wait_entries(
                    run, lambda e: e.message.startswith("Config not reloaded"), timeout=20)
                self.assertIn("could not be read", " ".join(refused[0].arguments))
                text = strip_ansi(run.output()).decode("utf-8", "replace")
                self.assertIn("open config.yaml: is a named pipe, not a file", text)
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             timeout=30)
                self.assertEqual(len(dev.requests), 1)

    def test_kolvo_check_exits_2_at_once(self):
        with tempfile.TemporaryDirectory(prefix="kolvo-e2e-") as folder:
            os.mkfifo(os.path.join(folder, "config.yaml"))
            started = time.monotonic()
            done = subprocess.run(check_command(), cwd=folder, env=clean_environment(),
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
            self.assertLess(time.monotonic() - started, 10)
            self.assertEqual(done.returncode, 2)
            text = strip_ansi(done.stdout).decode("utf-8", "replace")
            self.assertIn("File is not a plain file", text)
            self.assertIn("config.yaml is a named pipe", text)
            self.assertNotIn("File not found", text)


if __name__ == "__main__":
    unittest.main()
