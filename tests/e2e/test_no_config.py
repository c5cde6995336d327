"""Without config.yaml the program announces itself, says that no horn can
sound and why, and then idles."""
import time
import unittest

from kolvo_e2e import KolvoRun, is_clock_line, log_entries, strip_ansi, version_line, wait_entries


class NoConfig(unittest.TestCase):
    def test_start_up_order_then_nothing(self):
        with KolvoRun(None) as run:
            wait_entries(run, lambda e: e.message.startswith("Kolvo system activated!"),
                         timeout=30)
            time.sleep(2.5)  # a few passes of the schedule
            self.assertIsNone(run.proc.poll())
            data = run.output()
            entries = [e for e in log_entries(data) if not is_clock_line(e)]
            self.assertEqual([(e.level, e.message.split(" ")[0]) for e in entries],
                             [("ERROR", "yamlFile.Get"), ("INFO", "Config"),
                              ("INFO", "Kolvo"), ("ERROR", "File"), ("ERROR", "No")])
            self.assertTrue(entries[1].message.startswith("Config loaded"))
            loaded = entries[1].message + " " + " ".join(entries[1].arguments)
            self.assertIn("Times: []", loaded)
            self.assertIn("Days: []", loaded)
            self.assertTrue(loaded.rstrip().endswith("API URL:"), loaded)
            self.assertEqual(entries[2].message, "Kolvo system activated! ")
            # The banner comes first: text before the first log line.
            text = strip_ansi(data).decode("utf-8")
            first_entry = text.index(entries[0].stamp)
            self.assertGreater(len(text[:first_entry].strip()), 0)
            self.assertIn(version_line(), text[:first_entry])
            # After the activation line only the start-up check, and then nothing.
            self.assertEqual(entries[3].message.rstrip(), "File not found")
            self.assertTrue(entries[4].message.startswith("No horn can sound"))
            self.assertIn("Why: config.yaml is not in the folder kolvo runs in",
                          " ".join(entries[4].arguments))

    def test_command_line_arguments_are_ignored(self):
        with KolvoRun(None, args=["--help", "config.yaml"]) as run:
            wait_entries(run, lambda e: e.message.startswith("Kolvo system activated!"),
                         timeout=30)
            wait_entries(run, lambda e: e.message.startswith("No horn can sound"))
            entries = [e for e in log_entries(run.output()) if not is_clock_line(e)]
            self.assertEqual(len(entries), 5)


if __name__ == "__main__":
    unittest.main()
