"""The horn's connection is opened a little before its second, TCP and TLS
only, and the request leaves on it at the second; a device that drops the
early connection is served on a new one."""
import os
import tempfile
import unittest

from kolvo_e2e import KolvoRun, horn_entries, is_clock_line, schedule_config, start_lead, \
    upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer
from test_horn_https import needs_test_authority, test_authority_server

CHALLENGE = ('Digest realm="horn", qop="auth", algorithm=SHA-256, '
             'nonce="0123456789abcdef0123456789abcdef", opaque="5ccc069c403ebaf9"')

# The connection opens this long before the second (750 ms for a device not yet seen closing one).
EARLY = 0.5


def digest_step(_index, request):
    if b"\r\nauthorization: digest" in request.lower():
        return answer("200 OK")
    return answer("401 Unauthorized", headers=[("WWW-Authenticate", CHALLENGE)])


class WarmConnection(unittest.TestCase):
    def sound_once(self, device, url, env=None):
        """Runs the program with one horn time far enough ahead for its
        connection to open first; returns that second's epoch."""
        seconds = upcoming_seconds(1, lead=start_lead() + 3)
        epoch = seconds[0][2]
        with KolvoRun(schedule_config(url, seconds), env=env) as run:
            device.wait_requests(2, timeout=start_lead() + 20)
            wait_entries(run, lambda e: e.message.startswith("Sending HTTP request"), timeout=10)
            entries = [e for e in horn_entries(run.output()) if not is_clock_line(e)]
        self.assertEqual([e.level for e in entries], ["INFO"], entries)
        self.assertEqual(entries[0].message, "Sending HTTP request to " + url)
        # Nothing of the request went out before its second.
        self.assertGreaterEqual(device.arrivals[0], epoch)
        self.assertLess(device.arrivals[0], epoch + 1)
        return epoch

    def check_warm(self, device, url, env=None):
        epoch = self.sound_once(device, url, env)
        self.assertLessEqual(device.accepted[0], epoch - EARLY)
        # The challenge and its answer, both on the connection opened early.
        self.assertEqual(device.request_connections, [1, 1])

    def test_an_http_request_leaves_on_the_connection_opened_before_its_second(self):
        with ScriptedDevice([digest_step]) as device:
            self.check_warm(device, device.url + "/horn")

    @needs_test_authority
    def test_an_https_request_leaves_on_a_connection_whose_handshake_was_done_before(self):
        with tempfile.TemporaryDirectory(prefix="kolvo-warm-tls-") as folder:
            tls = test_authority_server(folder)
            with ScriptedDevice([digest_step], tls=tls) as device:
                url = f"https://localhost:{device.port}/horn"
                self.check_warm(device, url, env={"SSL_CERT_FILE": os.path.join(folder, "ca.pem")})

    def test_a_device_that_drops_the_early_connection_is_served_on_a_new_one(self):
        with ScriptedDevice([digest_step], idle_timeout=0.5) as device:
            self.sound_once(device, device.url + "/horn")
            self.assertEqual(device.idle_closed, 1)
            self.assertEqual(device.request_connections, [2, 2])


if __name__ == "__main__":
    unittest.main()
