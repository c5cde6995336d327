"""At start kolvo says when no horn can sound: the start-up lines stay as they
are, and "No horn can sound" follows with the cause; a clean file adds nothing."""
import datetime
import os
import time
import unittest

from kolvo_e2e import KolvoRun, is_clock_line, log_entries, wait_entries

HORN = "horn:\n  url: http://192.168.1.50/api/horn\n  username: admin\n  password: secret\n"
TIMES = "times: ['08:00:00']\n"
DAYS = "days: [Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday]\n"


def no_horn(entry):
    return entry.message.startswith("No horn can sound")


def all_coming_days_silent():
    today = datetime.date.today()
    last = today + datetime.timedelta(days=400)
    return HORN + TIMES + DAYS + f"holidays: ['{today - datetime.timedelta(days=1)}..{last}']\n"


class NoHorn(unittest.TestCase):
    def start_lines(self, run):
        """The entries up to the activation line, as (level, first word), and the rest."""
        entries = log_entries(run.output())
        end = [i for i, e in enumerate(entries)
               if e.message.startswith("Kolvo system activated!")][0]
        return [(e.level, e.message.split(" ")[0]) for e in entries[:end + 1]], entries[end + 1:]

    def check_row(self, name, setup, start, why):
        with self.subTest(name), KolvoRun(None) as run:
            setup(run.folder)
            # The program was started before the file was made: start it anew.
            run.stop()
            with KolvoRun(folder=run.folder) as again:
                wait_entries(again, no_horn, timeout=60)
                lines, after = self.start_lines(again)
                self.assertEqual(lines, start + [("INFO", "Kolvo")])
                after = [e for e in after if not is_clock_line(e)]
                found = [e for e in after if no_horn(e)]
                self.assertEqual(len(found), 1, after)
                text = found[0].message + " " + " ".join(found[0].arguments)
                self.assertIn("Why: " + why, text)
                self.assertIn("What to do: ", text)
                self.assertEqual(found[0].level, "ERROR")
                # Every line of the check is an error: notices stay in kolvo-check.
                self.assertEqual({e.level for e in after if not
                                  e.message.startswith("Holiday:")}, {"ERROR"})

    def test_each_cause_is_named_after_the_start_up_lines(self):
        def file_with(text):
            def setup(folder):
                with open(os.path.join(folder, "config.yaml"), "w", encoding="utf-8") as f:
                    f.write(text)
            return setup

        def unreadable(folder):
            file_with(HORN + TIMES + DAYS)(folder)
            os.chmod(os.path.join(folder, "config.yaml"), 0)

        loaded = [("INFO", "Config")]
        rows = [
            ("missing file", lambda folder: None, [("ERROR", "yamlFile.Get")] + loaded,
             "config.yaml is not in the folder kolvo runs in"),
            ("a folder in its place", lambda folder: os.mkdir(os.path.join(folder, "config.yaml")),
             [("ERROR", "yamlFile.Get")] + loaded, "config.yaml is not a plain file"),
            ("undecodable file", file_with("times: ['08:00:00'\n"),
             [("ERROR", "Unmarshal")] + loaded, "config.yaml does not decode"),
            ("days in lower case", file_with(HORN + TIMES + "days: [monday friday]\n"), loaded,
             "no entry of days can match the clock"),
            ("times without seconds", file_with(HORN + 'times: ["8:00"]\n' + DAYS), loaded,
             "no entry of times can match the clock"),
            ("every coming day a holiday", file_with(all_coming_days_silent()),
             loaded + [("INFO", "Holidays")], "every horn day of the coming year is a holiday"),
            ("empty url", file_with(HORN.replace("http://192.168.1.50/api/horn", '""')
                                    + TIMES + DAYS), loaded, "the horn address is empty"),
        ]
        if os.geteuid() != 0:  # root reads any file
            rows.append(("unreadable file", unreadable, [("ERROR", "yamlFile.Get")] + loaded,
                         "config.yaml cannot be read"))
        for name, setup, start, why in rows:
            self.check_row(name, setup, start, why)

    def test_a_clean_file_adds_no_line(self):
        with KolvoRun(HORN + TIMES + DAYS) as run:
            wait_entries(run, lambda e: e.message.startswith("Kolvo system activated!"),
                         timeout=60)
            time.sleep(2)
            lines, after = self.start_lines(run)
            self.assertEqual(lines, [("INFO", "Config"), ("INFO", "Kolvo")])
            # The line on the machine's clock, and nothing else.
            self.assertEqual([e for e in after if not is_clock_line(e)], [])
            self.assertEqual(len(after), 1, after)


if __name__ == "__main__":
    unittest.main()
