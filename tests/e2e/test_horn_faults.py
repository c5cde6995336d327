"""One device fault at one configured second, then a normal horn at a later one.

Every configured second of the next minutes is in the timetable; the device
misbehaves on the first horn request and answers normally afterwards. Whatever
the fault, the program must log it (or the horn), go on, and sound a later
configured second with "Status Code: 200 OK", the request reaching the device
within that second.
"""
import time
import unittest

from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import RESET, ScriptedDevice, Stream, answer

CHALLENGE = 'Digest realm="horn", nonce="abc123", qop="auth", opaque="op"'
OK = answer("200 OK")
# How long a row may take before the normal horn: past the transport's 30 s
# bound on an answer's head or body, with room for a loaded machine.
ROW_WAIT = 90
CONFIGURED = 120


def is_success(entry):
    return (entry.level == "INFO" and entry.message.startswith("Sending HTTP request to")
            and "Status Code: 200 OK" in entry.arguments)


def time_of(entry):
    return next(a.removeprefix("Time: ") for a in entry.arguments if a.startswith("Time: "))


class FaultThenNormalHorn(unittest.TestCase):
    def run_row(self, script, fault_line=None, between=None):
        """Runs one row; returns the horn entries up to the first success after
        the fault. `fault_line` checks the first entry; `between` is called with
        (device, run) once the fault happened."""
        with ScriptedDevice(script) as dev:
            secs = upcoming_seconds(CONFIGURED)
            epoch = {hms: t for _, hms, t in secs}
            url = dev.url + "/horn"
            with KolvoRun(schedule_config(url, secs)) as run:
                skip = 0
                if between is not None:
                    wait_entries(run, is_success, timeout=ROW_WAIT)
                    between(dev, run)
                    skip = len([e for e in horn_entries(run.output()) if is_success(e)])
                wait_entries(run, is_success, count=skip + 1, timeout=ROW_WAIT)
                entries = horn_entries(run.output())
                successes = [e for e in entries if is_success(e)]
                success = successes[skip]
                if fault_line is not None:
                    # The seconds the fault holds the horn are missed, each in its own second.
                    fault_line(next(e for e in entries if e.message != "Missed horn time"))
                second = epoch[time_of(success)]
                self.assertTrue(any(second <= t < second + 1 for t in dev.arrivals),
                                f"no request reached the device within {time_of(success)}")
                return entries[:entries.index(success) + 1]

    def assert_request_error(self, entry):
        self.assertEqual(entry.level, "ERROR")
        self.assertTrue(entry.message.startswith('Get "http://127.0.0.1:'), entry.message)

    def test_connection_reset_right_after_the_request(self):
        self.run_row([RESET, OK], fault_line=self.assert_request_error)

    def test_connection_reset_after_the_401(self):
        # The 401 closes its connection, so the answer to the challenge goes out on
        # a fresh one (a reset on a reused connection is not retried either).
        script = [answer("401 Unauthorized", [("WWW-Authenticate", CHALLENGE)], close=True),
                  RESET, OK]
        self.run_row(script, fault_line=self.assert_request_error)

    def test_idle_keep_alive_connection_dropped_by_a_device_restart(self):
        def restart(dev, _run):
            dev.restart()

        entries = self.run_row([OK], between=restart)
        self.assertEqual([e for e in entries if e.level == "ERROR"], [])

    def test_answer_head_trickled_a_byte_a_second_past_the_bound(self):
        trickle = [b"HTTP/1.1 200 OK\r\n"] + [part for _ in range(200) for part in (b"X", 1.0)]
        self.run_row([Stream(trickle), OK], fault_line=self.assert_request_error)

    def test_never_ending_chunked_body(self):
        head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        chunks = [head] + [part for _ in range(2000) for part in (b"5\r\nhello\r\n", 0.05)]
        self.run_row([Stream(chunks), OK])

    def test_a_header_field_of_one_mebibyte(self):
        big = answer("200 OK", [("X-Filler", "a" * (1 << 20))])
        self.run_row([big, OK], fault_line=self.assert_request_error)

    def test_redirect_to_a_host_that_does_not_resolve(self):
        def names_the_host(entry):
            self.assertEqual(entry.level, "ERROR")
            self.assertIn("horn.invalid", entry.message)

        moved = answer("302 Found", [("Location", "http://horn.invalid/horn")])
        self.run_row([moved, OK], fault_line=names_the_host)

    def test_device_closes_in_the_middle_of_the_body(self):
        cut = Stream([b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + b"x" * 100])
        self.run_row([cut, OK])


class FaultyBodyAfterA200(unittest.TestCase):
    """A 200 whose body is faulty or never ends sounded the horn: it is a success."""

    def first_entry(self, step):
        with ScriptedDevice([step, OK]) as dev:
            secs = upcoming_seconds(20)
            with KolvoRun(schedule_config(dev.url + "/horn", secs)) as run:
                deadline = time.monotonic() + 30
                while not horn_entries(run.output()) and time.monotonic() < deadline:
                    time.sleep(0.05)
                entries = horn_entries(run.output())
                self.assertTrue(entries, "nothing logged for the first horn")
                return entries[0], secs[0][1]

    def test_never_ending_chunked_body_is_a_success_at_once(self):
        head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        entry, first = self.first_entry(
            Stream([head] + [part for _ in range(2000) for part in (b"5\r\nhello\r\n", 0.05)]))
        self.assertTrue(is_success(entry), entry)
        self.assertEqual(time_of(entry), first)

    def test_body_cut_short_is_a_success(self):
        entry, first = self.first_entry(
            Stream([b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + b"x" * 100]))
        self.assertTrue(is_success(entry), entry)
        self.assertEqual(time_of(entry), first)


if __name__ == "__main__":
    unittest.main()
