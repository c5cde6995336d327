"""No password shows on the console, however the horn's address or the proxy
variable is written: in the "Config loaded" line, in every error line."""
import contextlib
import os
import subprocess
import tempfile
import unittest

from kolvo_e2e import KolvoRun, check_command, clean_environment, horn_entries, is_start_up_check, log_entries, \
    schedule_config, strip_ansi, upcoming_seconds, wait_entries

WAIT = 40.0


def msg(entry):
    return entry.message.rstrip(" ")


class PasswordNeverShown(unittest.TestCase):
    def check(self, cases, secret):
        """cases: (config text, environment, check of the first horn line)."""
        with contextlib.ExitStack() as stack:
            runs = [stack.enter_context(KolvoRun(config, env=env)) for config, env, _ in cases]
            for (_, env, check), run in zip(cases, runs):
                with self.subTest(env=env):
                    wait_entries(run, lambda e: e.level == "ERROR" and not e.arguments and not is_start_up_check(e),
                                 timeout=WAIT)
                    first = horn_entries(run.output())[0]
                    self.assertEqual(first.level, "ERROR")
                    check(msg(first))
                    self.assertNotIn(secret, strip_ansi(run.output()))

    def test_password_that_cuts_the_address_short_or_lacks_its_slashes(self):
        secs = upcoming_seconds(1)
        horn = "127.0.0.1:9/horn"
        cases = [
            ("http://admin:se#cret3@" + horn,
             'parse "http://admin:***@127.0.0.1:9/horn": invalid password in URL '
             '(write "#", "/" and "?" in it as %23, %2F and %3F)'),
            ("http://admin:se/cret3@" + horn,
             'parse "http://admin:***@127.0.0.1:9/horn": invalid password in URL '
             '(write "#", "/" and "?" in it as %23, %2F and %3F)'),
            ("http:admin:secret3@" + horn,
             'Get "http:admin:***@127.0.0.1:9/horn": no host in request URL'),
            ("http:/admin:secret3@" + horn,
             'Get "http:/admin:***@127.0.0.1:9/horn": no host in request URL'),
            # An empty host: the address does not parse, for masking.
            ("http:///admin:secret3@" + horn,
             'Get "http:///admin:***@127.0.0.1:9/horn": no host in request URL'),
            ("https:///admin:secret3@" + horn,
             'Get "https:///admin:***@127.0.0.1:9/horn": no host in request URL'),
            ("http:////admin:secret3@" + horn,
             'Get "http:////admin:***@127.0.0.1:9/horn": no host in request URL'),
            ("http://@/admin:secret3@" + horn,
             'Get "http://@/admin:***@127.0.0.1:9/horn": no host in request URL'),
            # A host no host can be: the address does not parse, for masking.
            ("http://a^b/admin:secret3@" + horn,
             'parse "http://a^b/admin:***@127.0.0.1:9/horn": invalid character "^" in host name'),
            ("http://%zz/admin:secret3@" + horn,
             'parse "http://%zz/admin:***@127.0.0.1:9/horn": invalid URL escape "%zz"'),
            ("http://{x}/admin:secret3@" + horn,
             'parse "http://{x}/admin:***@127.0.0.1:9/horn": invalid character "{" in host name'),
        ]
        self.check([(schedule_config(url, secs), {}, lambda got, line=line:
                     self.assertEqual(got, line)) for url, line in cases], b"cret3")

    def test_advice_for_an_address_cut_at_a_comment_never_quotes_what_may_be_a_password(self):
        secs = upcoming_seconds(1)
        config = schedule_config("http://127.0.0.1:9/horn", secs).replace(
            'url: "http://127.0.0.1:9/horn"', "url: http://admin:1234 #5678@127.0.0.1/horn")
        with KolvoRun(config) as run:
            found = wait_entries(run, lambda e: e.message.startswith("Horn address is cut"),
                                 timeout=WAIT)
            output = run.output()
        self.assertIn('Write: url: "http://***@127.0.0.1/horn" with the user name, a colon and '
                      'the whole password in place of ***', found[0].arguments)
        self.assertNotIn(b"5678", strip_ansi(output))

    def test_address_cut_at_a_comment_shows_nothing_after_its_slashes_at_horn_time(self):
        secs = upcoming_seconds(1)
        written = 'url: "http://127.0.0.1:9/horn"'
        cases = [
            # The comment cuts the password short: the rest no longer parses.
            ("url: http://admin:Hun #ter2@127.0.0.1:9/horn",
             lambda got: self.assertEqual(got, 'parse "http://***": invalid port ":***" after host'),
             [b"Hun", b"ter2"]),
            # What is left parses as a host and port, and a path of the password.
            ("url: http://localhost:12/34 #Hunter2@127.0.0.1:9/horn",
             lambda got: self.assertTrue(got.startswith('Get "http://***": ') and "localhost" not in got, got),
             [b"12/34", b"Hunter2"]),
        ]
        with contextlib.ExitStack() as stack:
            runs = [stack.enter_context(KolvoRun(schedule_config("http://127.0.0.1:9/horn", secs).replace(
                written, url))) for url, _, _ in cases]
            for (url, check, secrets), run in zip(cases, runs):
                with self.subTest(url=url):
                    wait_entries(run, lambda e: e.level == "ERROR" and not e.arguments and not is_start_up_check(e),
                                 timeout=WAIT)
                    first = horn_entries(run.output())[0]
                    check(msg(first))
                    loaded = [e for e in log_entries(run.output()) if e.message.startswith("Config loaded")]
                    self.assertIn("API URL: http://***", loaded[0].arguments)
                    for secret in secrets:
                        self.assertNotIn(secret, strip_ansi(run.output()))

    def test_proxy_variable_of_any_form(self):
        secs = upcoming_seconds(1)
        url = "http://horn.test/horn"
        config = schedule_config(url, secs)
        # The HTTP library's own words about the proxy, with the password hidden.
        proxies = [
            ("ftp://puser:ppass1@127.0.0.1:18020", "'ftp://puser:***@127.0.0.1:18020'"),
            ("unknown://puser:ppass1@127.0.0.1:18020", "'unknown://puser:***@127.0.0.1:18020'"),
            ("http://puser:pp ass1@127.0.0.1:18020", "'http://puser:***@127.0.0.1:18020'"),
            ("http://puser:ppass1@127.0.0.1:99999", "'http://puser:***@127.0.0.1:99999'"),
        ]

        def check(shown):
            def checked(got):
                self.assertTrue(got.startswith(f'Get "{url}": '), got)
                self.assertIn(shown, got)
            return checked

        self.check([(config, {"HTTP_PROXY": proxy}, check(shown)) for proxy, shown in proxies],
                   b"ass1")


class PasswordNeverShownByEitherProgram(unittest.TestCase):
    """Files whose spelling once let a piece of a password through: kolvo's
    start-up lines and kolvo-check's findings show none of it."""

    CASES = [
        ("horn:\n  url: http://admin:Hun #ter2@127.0.0.1:9/horn\n  username: admin\n  password: x\n",
         ["API URL: http://***", 'Error: parse "http://***": invalid port ":***" after host'],
         [b"Hun", b"ter2"]),
        ("horn:\n  url: http://admin:12/34 #Hunter2@127.0.0.1:9/horn\n  username: admin\n  password: x\n",
         ["API URL: http://***",
          'Write: url: "http://***@127.0.0.1:9/horn" with the user name, a colon and the whole password '
          'in place of ***'],
         [b"12/34", b"Hunter2", b"admin:"]),
        ("horn: u:secret@10.0.0.5\n", ["line 1: cannot unmarshal !!str `u:***@1...` into map[string]string"],
         [b"secret"]),
        ("horns: [admin:Hunter2@10.0.0.5]\n",
         ["line 1: cannot unmarshal !!str `admin:*...` into map[string]string"], [b"Hunter2", b"admin:H"]),
        ("horn:\n  url: http://127.0.0.1:9/horn\n  username: admin\n  password: &p Hunter2\n"
         "times: [*p, \"08:00:00\"]\n",
         ['Time never matches: "***"', "Times: [*** 08:00:00]"], [b"Hunter2"]),
    ]

    @staticmethod
    def file_of(text):
        return text + ("" if "times:" in text else "times: [\"08:00:00\"]\n") + "days: [Monday]\n"

    def assert_shows(self, output, shown, secrets):
        text = strip_ansi(output).decode("utf-8", "replace")
        for line in shown:
            self.assertIn(line, text)
        for secret in secrets:
            self.assertNotIn(secret, strip_ansi(output))

    def test_kolvo_check(self):
        for text, shown, secrets in self.CASES:
            with self.subTest(file=text), tempfile.TemporaryDirectory(prefix="kolvo-check-e2e-") as folder:
                with open(os.path.join(folder, "config.yaml"), "w", encoding="utf-8") as f:
                    f.write(self.file_of(text))
                done = subprocess.run(check_command(), cwd=folder, env=clean_environment(),
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
                self.assert_shows(done.stdout, shown, secrets)

    def test_kolvo_start_up(self):
        with contextlib.ExitStack() as stack:
            runs = [stack.enter_context(KolvoRun(self.file_of(text))) for text, _, _ in self.CASES]
            for (text, shown, secrets), run in zip(self.CASES, runs):
                with self.subTest(file=text):
                    # The last of the start-up lines that every one of these files gives.
                    run.wait_for(b"Config loaded", timeout=WAIT)
                    wait_entries(run, lambda e: e.message.startswith("Clock "), timeout=WAIT)
                    # kolvo-check's own advice lines aside, kolvo shows the same.
                    self.assert_shows(run.output(), [s for s in shown if not s.startswith("Write")], secrets)


if __name__ == "__main__":
    unittest.main()
