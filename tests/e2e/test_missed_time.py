"""A configured second that passes while a horn request is still running is
reported missed, with its cause, and never sounded late."""
import time
import unittest

from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer


class MissedTime(unittest.TestCase):
    def test_a_second_passing_during_a_held_request_is_reported(self):
        def held(_index, _request):
            time.sleep(3.2)
            return answer("200 OK")

        with ScriptedDevice([held, answer("200 OK")]) as dev:
            secs = upcoming_seconds(8)
            configured = [secs[0], secs[2], secs[6]]
            with KolvoRun(schedule_config(dev.url + "/horn", configured)) as run:
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             count=2, timeout=30)
                entries = horn_entries(run.output())
                self.assertEqual([(e.level, e.message.split(" to ")[0]) for e in entries], [
                    ("INFO", "Sending HTTP request"),
                    ("ERROR", "Missed horn time"),
                    ("INFO", "Sending HTTP request"),
                ])
                day, hms, epoch = secs[2]
                date = time.strftime("%Y-%m-%d", time.localtime(epoch))
                self.assertEqual(entries[1].arguments, [
                    f"Day: {day}", f"Date: {date}", f"Time: {hms}",
                    "Cause: a horn request was still running"])
                self.assertIn(f"Time: {secs[0][1]}", entries[0].arguments)
                self.assertIn(f"Time: {secs[6][1]}", entries[2].arguments)
                self.assertEqual(len(dev.requests), 2)


if __name__ == "__main__":
    unittest.main()
