"""Without config.yaml the program announces itself and then idles, silently."""
import time
import unittest

from kolvo_e2e import KolvoRun, log_entries, strip_ansi, version_line, wait_entries


class NoConfig(unittest.TestCase):
    def test_start_up_order_then_nothing(self):
        with KolvoRun(None) as run:
            wait_entries(run, lambda e: e.message.startswith("Kolvo system activated!"),
                         timeout=30)
            time.sleep(2.5)  # a few passes of the schedule
            self.assertIsNone(run.proc.poll())
            data = run.output()
            entries = log_entries(data)
            self.assertEqual([(e.level, e.message.split(" ")[0]) for e in entries],
                             [("ERROR", "yamlFile.Get"), ("INFO", "Config"),
                              ("INFO", "Kolvo")])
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
            # Nothing after the activation line.
            self.assertTrue(text.endswith("Kolvo system activated! \n"), text[-200:])

    def test_command_line_arguments_are_ignored(self):
        with KolvoRun(None, args=["--help", "config.yaml"]) as run:
            wait_entries(run, lambda e: e.message.startswith("Kolvo system activated!"),
                         timeout=30)
            self.assertEqual(len(log_entries(run.output())), 3)


if __name__ == "__main__":
    unittest.main()
