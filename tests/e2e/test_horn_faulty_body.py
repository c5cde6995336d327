"""A horn whose answer head says 200 sounded: a faulty, short or slow body after it
changes nothing, and the schedule serves the very next configured second."""
import unittest

from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer

# Says 100 bytes of body; the cases send 10. After an answer the device waits
# for the next request on the connection, unless the head says "Connection: close".
HEAD_100 = b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"
HEAD_100_CLOSE = b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n"


class FaultyBodyAfterA200(unittest.TestCase):
    def check_case(self, first_answer):
        # Two configured seconds in a row: the first answer is faulty, the
        # second is plain; both must be logged as sounded, each at its second.
        with ScriptedDevice([first_answer, answer("200 OK")]) as dev:
            secs = upcoming_seconds(2)
            url = dev.url + "/horn"
            with KolvoRun(schedule_config(url, secs)) as run:
                wait_entries(run, lambda e: e.level == "INFO"
                             and e.message.startswith("Sending HTTP request to"),
                             count=2, timeout=30)
                entries = horn_entries(run.output())
                self.assertEqual([e.level for e in entries], ["INFO", "INFO"], entries)
                for entry, (_, hms, _) in zip(entries, secs):
                    self.assertEqual(entry.message, f"Sending HTTP request to {url}")
                    self.assertEqual(entry.arguments,
                                     ["Reason: Config File", f"Time: {hms}",
                                      "Status Code: 200 OK"])
                self.assertEqual(len(dev.requests), 2)

    def test_short_body_then_the_connection_closed(self):
        self.check_case(HEAD_100_CLOSE + b"0123456789")

    def test_short_body_and_the_connection_held_open(self):
        self.check_case(HEAD_100 + b"0123456789")

    def test_unknown_content_coding(self):
        self.check_case(answer("200 OK", headers=[("Content-Encoding", "foo")], body=b"plain"))

    def test_deflate_coding_on_a_body_that_is_not(self):
        self.check_case(answer("200 OK", headers=[("Content-Encoding", "deflate")],
                               body=b"not deflated at all"))


if __name__ == "__main__":
    unittest.main()
