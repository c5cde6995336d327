"""One horn request has one deadline of 60 s, however its time is spent across
redirects; when it passes, the error says so and the schedule goes on."""
import time
import unittest

from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer


def slow_redirect(index, request):
    # Within every per-answer limit (30 s), but three of them exceed a minute.
    time.sleep(25)
    return answer("302 Found", headers=[("Location", "/horn")])


class RequestDeadline(unittest.TestCase):
    def test_a_chain_of_slow_redirects_ends_after_a_minute(self):
        script = [slow_redirect, slow_redirect, slow_redirect, answer("200 OK")]
        with ScriptedDevice(script) as dev:
            secs = upcoming_seconds(75)
            chosen = [secs[0], secs[72]]
            url = dev.url + "/horn"
            with KolvoRun(schedule_config(url, chosen)) as run:
                wait_entries(run, lambda e: e.level == "INFO"
                             and e.message.startswith("Sending HTTP request to"), timeout=120)
                entries = horn_entries(run.output())
                self.assertEqual(entries[0].level, "ERROR")
                self.assertEqual(entries[0].message,
                                 f'Get "{url}": the horn gave no final answer within 60 s; '
                                 'the horn may have sounded')
                self.assertEqual(len(dev.requests), 4)
                # The next configured time was served as usual.
                self.assertEqual(entries[1].arguments[1], f"Time: {chosen[1][1]}")


if __name__ == "__main__":
    unittest.main()
