"""A console that takes no output holds up no horn: a terminal stopped as with
Ctrl-S, and a pipe nobody reads. Once output flows again every line is there,
in order."""
import fcntl
import os
import pty
import struct
import termios
import time
import unittest

from kolvo_e2e import (FdReader, KolvoRun, horn_entries, log_entries, schedule_config, start_lead,
                       strip_ansi, upcoming_seconds)
from scripted_device import ScriptedDevice, answer

HORNS = 4
STALL_REPORT = "Console output stalled"


def timed_device():
    """A device answering 200 OK that notes when each request came."""
    arrivals = []

    def step(_index, _request):
        arrivals.append(time.time())
        return answer("200 OK")

    return ScriptedDevice([step]), arrivals


def horn_seconds():
    """HORNS configured seconds two seconds apart, the first a second later than
    usual: room for the output to be stopped after start-up."""
    return upcoming_seconds(2 * HORNS - 1, lead=start_lead() + 1)[::2]


def sent_count(data: bytes) -> int:
    return sum(1 for e in log_entries(data) if e.message.startswith("Sending HTTP request to"))


@unittest.skipIf(os.environ.get("KOLVO_RUNNER"),
                 "Linux terminals and pipes; the writer thread itself is unit-tested everywhere")
class StalledConsole(unittest.TestCase):
    def assert_on_time(self, dev, arrivals, secs):
        dev.wait_requests(HORNS, secs[-1][2] - time.time() + 15)
        for (_, hms, second), arrived in zip(secs, arrivals):
            # In the configured second, give or take a loaded machine.
            self.assertGreaterEqual(arrived, second - 0.5, hms)
            self.assertLess(arrived, second + 3, hms)

    def assert_every_line_in_order(self, data: bytes, secs):
        entries = horn_entries(data)
        self.assertEqual([e.message.split(" ")[0] for e in entries], ["Sending"] * HORNS,
                         strip_ansi(data).decode("utf-8", "replace"))
        self.assertEqual([e.arguments[1] for e in entries],
                         [f"Time: {hms}" for _, hms, _ in secs])
        self.assertNotIn(STALL_REPORT.encode(), strip_ansi(data))

    def test_a_terminal_stopped_with_ctrl_s_holds_up_no_horn(self):
        master, terminal = pty.openpty()
        attrs = termios.tcgetattr(terminal)
        attrs[1] &= ~termios.OPOST  # line feeds arrive as written
        termios.tcsetattr(terminal, termios.TCSANOW, attrs)
        reader = FdReader(master).start()
        dev, arrivals = timed_device()
        try:
            with dev:
                secs = horn_seconds()
                with KolvoRun(schedule_config(dev.url + "/horn", secs), stdout=terminal):
                    reader.wait_for(lambda d: b"Kolvo system activated!" in strip_ansi(d), 30)
                    # What Ctrl-S does: the terminal's output is stopped and a
                    # write to it waits until it is started again.
                    termios.tcflow(terminal, termios.TCOOFF)
                    self.assert_on_time(dev, arrivals, secs)
                    self.assertEqual(sent_count(reader.data()), 0, "the terminal was not stopped")
                    termios.tcflow(terminal, termios.TCOON)  # Ctrl-Q
                    data = reader.wait_for(lambda d: sent_count(d) >= HORNS, 20)
                    self.assert_every_line_in_order(data, secs)
        finally:
            os.close(terminal)
            os.close(master)

    def test_a_pipe_nobody_reads_holds_up_no_horn(self):
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
        pipe_size = fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ)
        dev, arrivals = timed_device()
        try:
            with dev:
                secs = horn_seconds()
                # A long address makes every line larger than the pipe holds.
                url = dev.url + "/horn/" + "x" * pipe_size
                with KolvoRun(schedule_config(url, secs), stdout=write_end):
                    os.close(write_end)
                    write_end = None
                    self.assert_on_time(dev, arrivals, secs)
                    # What the pipe held while the horns went out: not their lines.
                    waiting = struct.unpack(
                        "i", fcntl.ioctl(read_end, termios.FIONREAD, b"\0\0\0\0"))[0]
                    held = os.read(read_end, waiting)
                    self.assertEqual(sent_count(held), 0, "the pipe was not full")
                    reader = FdReader(read_end).start()
                    rest = reader.wait_for(lambda d: sent_count(held + d) >= HORNS, 20)
                    self.assert_every_line_in_order(held + rest, secs)
        finally:
            if write_end is not None:
                os.close(write_end)
            os.close(read_end)


if __name__ == "__main__":
    unittest.main()
