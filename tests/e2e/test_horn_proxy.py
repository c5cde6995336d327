"""A proxy named by HTTP_PROXY carries the request for a host that is not loopback."""
import unittest

from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer, header_names, header_value


class Proxy(unittest.TestCase):
    def test_request_goes_through_the_proxy(self):
        with ScriptedDevice([answer("200 OK")]) as proxy:
            secs = upcoming_seconds(1)
            url = "http://horn.test/sound?x=1"
            env = {"HTTP_PROXY": proxy.url, "NO_PROXY": ""}
            with KolvoRun(schedule_config(url, secs), env=env) as run:
                req = proxy.wait_requests(1, 30)[0]
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"))
                self.assertTrue(req.startswith(b"GET http://horn.test/sound?x=1 HTTP/1.1\r\n"),
                                req)
                self.assertEqual(header_value(req, "Host"), "horn.test")
                self.assertEqual(header_names(req), ["Host", "User-Agent", "Accept-Encoding"])
                entry = horn_entries(run.output())[0]
                self.assertEqual(entry.message, "Sending HTTP request to " + url)

    def test_lower_case_variable_and_loopback_bypass(self):
        with ScriptedDevice([answer("200 OK")]) as proxy, \
                ScriptedDevice([answer("200 OK")]) as device:
            secs = upcoming_seconds(1)
            env = {"http_proxy": proxy.url}
            # Loopback targets never go through the proxy; other hosts do.
            with KolvoRun(schedule_config(device.url + "/", secs), env=env) as direct, \
                    KolvoRun(schedule_config("http://horn.test/", secs), env=env) as proxied:
                device.wait_requests(1, 30)
                proxy.wait_requests(1, 30)
                for run in (direct, proxied):
                    wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"))
                self.assertEqual(len(proxy.requests), 1)
                self.assertTrue(proxy.requests[0].startswith(b"GET http://horn.test/ HTTP/1.1"))


if __name__ == "__main__":
    unittest.main()
