"""Devices as small as real horns: few connections, idle connections closed
or answered with a 408, a device at a distance, one that acts on a request
and drops the connection. Every horn time is sounded (or, where the device
took the request and said nothing, reported as possibly sounded), no request
reaches a device twice, and no device holds more than 2 connections of ours
at once."""
import os
import tempfile
import time
import unittest

from kolvo_e2e import KolvoRun, horn_entries, upcoming_seconds, wait_entries, start_lead
from scripted_device import DROP, Relay, ScriptedDevice, answer, header_value
from test_horn_https import needs_test_authority, test_authority_server
from test_several_horns import horns_config

CHALLENGE = ('Digest realm="horn", qop="auth", algorithm=SHA-256, '
             'nonce="0123456789abcdef0123456789abcdef", opaque="5ccc069c403ebaf9"')

GOODBYE = answer("408 Request Timeout", close=True)
TIMEOUT_KEPT_OPEN = answer("408 Request Timeout")


def digest_step(_index, request):
    if header_value(request, "Authorization"):
        return answer("200 OK")
    return answer("401 Unauthorized", headers=[("WWW-Authenticate", CHALLENGE)])


def acts_and_drops(_index, request, used):
    """Takes a request with credentials on a connection used before and closes
    it without an answer."""
    if header_value(request, "Authorization") and used:
        return DROP
    return digest_step(_index, request)


def authorized(device):
    return [r for r in device.requests if header_value(r, "Authorization")]


def seconds_apart(gaps, lead):
    """Horn times with the given gaps (s) between them, the first `lead` s ahead."""
    first = upcoming_seconds(1, lead=lead)[0]
    times = [first[2]]
    for gap in gaps:
        times.append(times[-1] + gap)
    out = []
    for t in times:
        tm = time.localtime(t)
        out.append((time.strftime("%A", tm), time.strftime("%H:%M:%S", tm), t))
    return out


@needs_test_authority
class SmallDevices(unittest.TestCase):
    def run_table(self, gaps):
        folder = tempfile.TemporaryDirectory(prefix="kolvo-small-")
        self.addCleanup(folder.cleanup)
        devices = {
            "one connection": ScriptedDevice([digest_step], max_connections=1),
            "two connections": ScriptedDevice([digest_step], max_connections=2),
            "idle close 1 s": ScriptedDevice([digest_step], idle_timeout=1.0),
            "idle close 2 s, 50 ms away": ScriptedDevice([digest_step], idle_timeout=2.0),
            "408 then close": ScriptedDevice([digest_step], idle_timeout=1.0,
                                             idle_answer=GOODBYE),
            "acts and drops": ScriptedDevice([acts_and_drops]),
        }
        for device in devices.values():
            self.addCleanup(device.close)
        relay = Relay(devices["idle close 2 s, 50 ms away"].port, 0.05)
        self.addCleanup(relay.close)
        urls = {name: device.url + "/horn" for name, device in devices.items()}
        urls["idle close 2 s, 50 ms away"] = relay.url + "/horn"
        https = ScriptedDevice([digest_step], tls=test_authority_server(folder.name),
                               idle_timeout=1.0, idle_answer=TIMEOUT_KEPT_OPEN)
        self.addCleanup(https.close)
        devices["408 kept open, https"] = https
        urls["408 kept open, https"] = f"https://localhost:{https.port}/horn"
        env = {"SSL_CERT_FILE": os.path.join(folder.name, "ca.pem")}

        seconds = seconds_apart(gaps, lead=start_lead() + 3)
        config = horns_config(list(urls.items()), seconds)
        with KolvoRun(config, env=env) as run:
            wait_entries(run, lambda e: any(a == "Horn: acts and drops" for a in e.arguments),
                         count=len(seconds), timeout=seconds[-1][2] - time.time() + 20)
            # The others' lines of the last time.
            time.sleep(2)
            entries = horn_entries(run.output())

        for name, device in devices.items():
            with self.subTest(device=name):
                lines = [e for e in entries if f"Horn: {name}" in e.arguments]
                if name == "acts and drops":
                    self.assertEqual([e.level for e in lines], ["ERROR"] * len(seconds), lines)
                    for line in lines:
                        self.assertTrue(line.message.endswith("the horn may have sounded"), line)
                    self.assertEqual(device.dropped, len(seconds))
                else:
                    self.assertEqual([e.level for e in lines], ["INFO"] * len(seconds), lines)
                # Each time's request with credentials reached it once.
                self.assertEqual(len(authorized(device)), len(seconds), device.requests)
                self.assertLessEqual(device.most_open, 2)
                self.assertEqual(device.refused_beyond, 0)

    def test_times_1_2_and_10_seconds_apart_all_sound_once_on_few_connections(self):
        self.run_table([1, 2, 10])

    def test_times_a_minute_apart_all_sound_once_on_few_connections(self):
        self.run_table([60])


if __name__ == "__main__":
    unittest.main()
