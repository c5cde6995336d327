"""A horn whose port drops every connection attempt, and one that accepts the
connection but never speaks TLS: each failure is logged at its documented
limit counted from the horn's second (30 s to connect, 10 s for the
handshake), after one connection attempt, though the connection is begun
before the second."""
import socket
import threading
import time
import unittest

from kolvo_e2e import KolvoRun, horn_entries, start_lead, upcoming_seconds
from test_several_horns import horns_config

CONNECT_LIMIT = 30
HANDSHAKE_LIMIT = 10


class SynDroppingPort:
    """A listener whose queue is full and which never accepts: the kernel drops
    further connection attempts without a word."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        self.filler = socket.create_connection(("127.0.0.1", self.port), timeout=2)

    def close(self):
        self.filler.close()
        self.listener.close()


class SilentPort:
    """Accepts connections, reads nothing and says nothing; counts them."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.accepted.append((time.time(), conn))

    def close(self):
        self.listener.close()
        for _, conn in self.accepted:
            conn.close()


class SilentPorts(unittest.TestCase):
    def test_each_failure_comes_at_its_limit_from_the_second_after_one_attempt(self):
        dropping = SynDroppingPort()
        self.addCleanup(dropping.close)
        silent = SilentPort()
        self.addCleanup(silent.close)
        horns = [("dropping", f"http://127.0.0.1:{dropping.port}/horn"),
                 ("silent", f"https://127.0.0.1:{silent.port}/horn")]
        seconds = upcoming_seconds(1, lead=start_lead() + 3)
        epoch = seconds[0][2]
        seen = {}
        with KolvoRun(horns_config(horns, seconds)) as run:
            end = epoch + CONNECT_LIMIT + 5
            while len(seen) < 2 and time.time() < end:
                for entry in horn_entries(run.output()):
                    for name, _ in horns:
                        if f"Horn: {name}" in entry.arguments and name not in seen:
                            seen[name] = (time.time() - epoch, entry)
                time.sleep(0.05)
            # Room for a second attempt, which must not come.
            time.sleep(1)

        self.assertEqual(sorted(seen), ["dropping", "silent"], seen)
        after, entry = seen["dropping"]
        self.assertEqual(entry.level, "ERROR")
        self.assertTrue(entry.message.endswith(
            f"timeout connecting to the horn ({CONNECT_LIMIT} s)"), entry)
        self.assertLess(abs(after - CONNECT_LIMIT), 1.0, f"logged {after:.2f} s after the second")

        after, entry = seen["silent"]
        self.assertEqual(entry.level, "ERROR")
        self.assertTrue(entry.message.endswith("TLS handshake timeout"), entry)
        self.assertLess(abs(after - HANDSHAKE_LIMIT), 1.0, f"logged {after:.2f} s after the second")
        self.assertEqual(len(silent.accepted), 1, [t - epoch for t, _ in silent.accepted])


if __name__ == "__main__":
    unittest.main()
