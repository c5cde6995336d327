"""A device that accepts the connection and never answers does not hold the schedule."""
import unittest

from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import HOLD, ScriptedDevice, answer


class SilentDevice(unittest.TestCase):
    def test_wait_for_the_answer_is_bounded(self):
        # The first request is never answered; every later one is. The schedule
        # names every second of the next 80, so once the first request gives up
        # the very next pass sounds the horn again.
        with ScriptedDevice([HOLD, answer("200 OK")]) as dev:
            secs = upcoming_seconds(80)
            url = dev.url + "/horn"
            with KolvoRun(schedule_config(url, secs)) as run:
                dev.wait_requests(1, 30)
                wait_entries(run, lambda e: e.level == "INFO"
                             and e.message.startswith("Sending HTTP request to"), timeout=75)
                # Meanwhile each second is missed, in its own second, by name of its cause.
                missed = [e for e in horn_entries(run.output()) if e.message == "Missed horn time"]
                self.assertTrue(missed)
                self.assertEqual({e.arguments[-1] for e in missed},
                                 {"Cause: a horn request was still running"})
                entries = [e for e in horn_entries(run.output()) if e.message != "Missed horn time"]
                self.assertEqual(entries[0].level, "ERROR")
                self.assertTrue(entries[0].message.startswith(f'Get "{url}": '),
                                entries[0].message)
                self.assertEqual(entries[1].level, "INFO", [(e.level, e.message, e.arguments) for e in entries[:3]])
                # The pass after the failure served a later configured second.
                served = entries[1].arguments[1].removeprefix("Time: ")
                times = [hms for _, hms, _ in secs]
                self.assertIn(served, times)
                self.assertGreater(times.index(served), 0)


if __name__ == "__main__":
    unittest.main()
