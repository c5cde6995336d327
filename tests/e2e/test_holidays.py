"""Holidays end to end: on a listed date the horn stays silent and the program
says so; a date not listed (tomorrow) changes nothing."""
import time
import unittest

from kolvo_e2e import KolvoRun, log_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer


def local_date(epoch_seconds: int) -> str:
    return time.strftime("%Y-%m-%d", time.localtime(epoch_seconds))


def holiday_config(url, seconds, holidays):
    return schedule_config(url, seconds) + "holidays:\n" + "".join(
        f"  - {h}\n" for h in holidays)


def is_holiday_line(entry):
    return entry.level == "INFO" and entry.message == "Holiday: the horn stays silent today"


class Holidays(unittest.TestCase):
    def test_today_listed_no_request_and_the_holiday_line(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(2)
            # The date of the configured seconds: that is "today" when they come.
            today = local_date(secs[0][2])
            with KolvoRun(holiday_config(dev.url + "/horn", secs, [today])) as run:
                line = wait_entries(run, is_holiday_line, timeout=30)[0]
                self.assertEqual(line.arguments, [f"Date: {today}", f"Holiday: {today}"])
                # Let both configured seconds pass, and one more.
                while time.time() < secs[-1][2] + 2:
                    time.sleep(0.1)
                self.assertEqual(dev.requests, [])
                entries = log_entries(run.output())
                self.assertFalse([e for e in entries if e.message.startswith("Sending HTTP")])
                self.assertEqual(len([e for e in entries if is_holiday_line(e)]), 1)
                loaded = [e for e in entries if e.message.startswith("Holidays loaded")]
                self.assertEqual(len(loaded), 1, entries)
                self.assertIn(f"Holidays: [{today}]", " ".join([loaded[0].message]
                                                                + loaded[0].arguments))

    def test_tomorrow_listed_sounds_as_usual(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(1)
            tomorrow = local_date(secs[0][2] + 86400)
            config = holiday_config(dev.url + "/horn", secs, [tomorrow, "2027-02-30"])
            with KolvoRun(config) as run:
                wait_entries(run, lambda e: e.level == "INFO"
                             and e.message.startswith("Sending HTTP request to"), timeout=30)
                self.assertEqual(len(dev.requests), 1)
                entries = log_entries(run.output())
                self.assertFalse([e for e in entries if is_holiday_line(e)])
                ignored = [e for e in entries if e.message.startswith("Holiday ignored")]
                self.assertEqual(len(ignored), 1, entries)
                self.assertIn('"2027-02-30": no such date', " ".join(
                    [ignored[0].message] + ignored[0].arguments))


if __name__ == "__main__":
    unittest.main()
