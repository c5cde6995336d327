"""kolvo-check as a user runs it: the findings, the plan and the exit status of
a file, and --try against the demo horn on loopback."""
import datetime
import email.utils
import os
import re
import select
import shutil
import socket
import ssl
import subprocess
import tempfile
import unittest

from horn_sim import HornSim, sim_path
from scripted_device import ScriptedDevice, answer
from test_horn_https import make_certificates
from kolvo_e2e import ANSI, check_command, clean_environment, free_port, is_clock_line, \
    log_entries, strip_ansi, yaml_quote

USER, PASSWORD = "horn-admin", "s3cret pass"
CLEAN_TIMETABLE = "times:\n  - 08:00:00\n  - 12:30:00\ndays: [Monday, Friday]\n"


def horn_config(url, username=USER, password=PASSWORD):
    return (f"horn:\n  url: {yaml_quote(url)}\n  username: {yaml_quote(username)}\n"
            f"  password: {yaml_quote(password)}\n" + CLEAN_TIMETABLE)


class CheckRun:
    """One run of kolvo-check in a fresh folder holding config.yaml (when given)."""

    def __init__(self, config_text=None, args=(), env=None, file_name="config.yaml", timeout=120):
        with tempfile.TemporaryDirectory(prefix="kolvo-check-e2e-") as folder:
            if config_text is not None:
                with open(os.path.join(folder, file_name), "w", encoding="utf-8") as f:
                    f.write(config_text)
            done = subprocess.run(check_command() + list(args), cwd=folder,
                                  env=clean_environment(env), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=timeout)
            # Nothing but the file given is left in the folder.
            self.files = sorted(os.listdir(folder))
        self.status = done.returncode
        self.raw = done.stdout
        self.stderr = done.stderr
        self.text = strip_ansi(done.stdout).decode("utf-8", "replace")
        self.entries = log_entries(done.stdout)

    def messages(self):
        return [(e.level, e.message.rstrip(" ")) for e in self.entries]

    def __repr__(self):
        return f"exit {self.status}\n{self.text}"


class CommandLine(unittest.TestCase):
    def test_help_tells_that_trying_sounds_the_horn_and_exits_zero(self):
        run = CheckRun(args=["--help"])
        self.assertEqual(run.status, 0, run)
        self.assertTrue(run.text.startswith("Usage: kolvo-check [--try [NAME]] [--next N] [FILE]"),
                        run)
        self.assertIn("THE HORN SOUNDS.", run.text)

    def test_a_bad_option_is_named_on_standard_output_and_exits_two(self):
        run = CheckRun(args=["--bogus"])
        self.assertEqual(run.status, 2, run)
        self.assertEqual(run.text, 'kolvo-check: unknown option "--bogus"\n'
                                   'Try "kolvo-check --help" for more information.\n')
        self.assertEqual(run.stderr, b"")

    def test_a_missing_file_shows_the_programs_read_error_and_exits_two(self):
        run = CheckRun()
        self.assertEqual(run.status, 2, run)
        # A short system message keeps the detail on the line itself.
        self.assertEqual([m.split(" ")[0] for _, m in run.messages()],
                         ["yamlFile.Get", "Config", "File"])
        self.assertIn(":: open config.yaml: ", run.text)
        # The finding names the folder it looked in.
        self.assertIn("File not found", run.text)
        self.assertIn("Folder: ", run.text)

    def test_a_file_given_by_name_is_read_instead(self):
        run = CheckRun(horn_config("http://192.168.1.50/api/horn"), file_name="site.yaml",
                       args=["site.yaml"])
        self.assertEqual(run.status, 0, run)
        self.assertIn("API URL: http://192.168.1.50/api/horn", run.text)
        self.assertEqual(run.files, ["site.yaml"])

    def test_findings_name_the_fix_and_exit_one_and_nothing_is_written(self):
        run = CheckRun(horn_config("http://192.168.1.50/api/horn").replace("08:00:00", "8:00:00")
                       + "Days: [Sunday]\n")
        self.assertEqual(run.status, 1, run)
        self.assertIn(("ERROR", 'Time never matches: "8:00:00"'), run.messages())
        bad = [e for e in run.entries if e.message.startswith("Time never")][0]
        self.assertEqual(bad.arguments, ["Why: every field needs two digits", "Write: 08:00:00"])
        self.assertIn(("INFO", 'Top-level key is not read: "Days" Write: days'), run.messages())
        self.assertEqual(run.files, ["config.yaml"])

    def test_a_clean_file_lists_the_next_times_and_the_week(self):
        run = CheckRun(horn_config("http://192.168.1.50/api/horn"), args=["--next", "3"])
        self.assertEqual(run.status, 0, run)
        plan = [e for e in run.entries if e.message.rstrip() == "Next horn times"]
        self.assertEqual(len(plan), 1, run)
        self.assertEqual(len(plan[0].arguments), 3)
        for row in plan[0].arguments:
            self.assertRegex(row, r"^(Monday|Friday) +\d{4}-\d\d-\d\d: (08:00:00|12:30:00) "
                                  r"\(in( \d+ (d|h|min|s))+\)$")
        self.assertEqual(run.messages()[-1], ("INFO", "The horn sounds 4 times a week"))

    def test_holidays_show_as_kolvo_loads_them_and_the_plan_names_the_one_it_skips(self):
        today = datetime.date.today()
        span = f"{today}..{today + datetime.timedelta(days=2)}"
        every_day = "[Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday]"
        run = CheckRun(horn_config("http://192.168.1.50/api/horn").replace(
            CLEAN_TIMETABLE, f"times: ['23:59:59']\ndays: {every_day}\n")
            + f"holidays: ['{span}', 2027-02-30]\n")
        self.assertEqual(run.status, 1, run)
        messages = [m for _, m in run.messages()]
        self.assertIn('Holiday ignored :: "2027-02-30": no such date', messages)
        self.assertIn(f"Holidays loaded Holidays: [{span}]", messages)
        ignored = [e for e in run.entries if e.message.startswith("Holiday entry is ignored")]
        self.assertEqual([(e.level, e.message.rstrip(), e.arguments) for e in ignored],
                         [("ERROR", 'Holiday entry is ignored: "2027-02-30"',
                           ["Why: no such date"])], run)
        plan = [e for e in run.entries if e.message.rstrip() == "Next horn times"][0]
        # Today, or tomorrow once today's time has passed: one row for the whole range.
        self.assertRegex(plan.arguments[0],
                         rf"^\w+ +\d{{4}}-\d\d-\d\d: silent \(holiday {re.escape(span)}\)$")
        self.assertFalse([row for row in plan.arguments[1:] if "silent" in row], run)

    def test_special_days_show_in_the_plan_with_their_times_and_their_findings(self):
        # Tomorrow and the day after are special (whatever their weekday), a
        # past date overlaps nothing; --next counts the special times. Today's
        # two times may still be ahead, and then come first.
        today = datetime.date.today()
        day1, day2 = today + datetime.timedelta(days=1), today + datetime.timedelta(days=2)
        run = CheckRun(horn_config("http://192.168.1.50/api/horn")
                       + f"special:\n  - {{dates: [{day1}, {day2}], times: ['07:15:00']}}\n"
                       + "  - {dates: [2020-01-01], times: ['09:00:00']}\n"
                       + "  - {dates: [2027-02-30], times: []}\n", args=["--next", "4"])
        self.assertEqual(run.status, 1, run)
        ignored = [e for e in run.entries if e.message.rstrip() == "Special day ignored"]
        self.assertEqual([e.arguments for e in ignored],
                         [["Entry: 3", "Dates: [2027-02-30]", ':: "2027-02-30": no such date']],
                         run)
        findings = [(e.level, e.message.rstrip()) for e in run.entries
                    if e.message.startswith("Special day")
                    and not e.message.startswith(("Special day ignored", "Special days loaded"))]
        self.assertEqual(findings, [("ERROR", 'Special day entry is ignored: "3"'),
                                    ("INFO", 'Special day is past: "2020-01-01"')], run)
        plan = [e for e in run.entries if e.message.rstrip() == "Next horn times"][0]
        self.assertEqual(len(plan.arguments), 4, run)
        for day in (day1, day2):
            rows = [row for row in plan.arguments if f" {day}: " in row]
            self.assertEqual(len(rows), 1, run)
            self.assertRegex(rows[0],
                             rf"^\w+ +{day}: 07:15:00 \(in( \d+ (d|h|min|s))+\), special$")

    def test_an_address_without_a_host_never_shows_its_password(self):
        for url in ("http:///admin:Hunter2@127.0.0.1:8080/horn",
                    "http://#admin:Hunter2@127.0.0.1:8080/horn",
                    "http://?admin:Hunter2@127.0.0.1:8080/horn",
                    # A host no host can be: for masking, the address does not parse.
                    "http://a^b/admin:Hunter2@127.0.0.1:8080/horn",
                    "http://%zz/admin:Hunter2@127.0.0.1:8080/horn",
                    "http://{x}/admin:Hunter2@127.0.0.1:8080/horn"):
            with self.subTest(url=url):
                run = CheckRun(horn_config(url), args=["--try"])
                self.assertNotIn(b"Hunter2", run.raw)
                self.assertEqual(run.status, 1, run)

    def test_advice_for_an_address_cut_at_a_comment_never_quotes_what_may_be_a_password(self):
        config = horn_config("x").replace('url: "x"',
                                          "url: http://admin:1234 #5678@127.0.0.1/horn")
        run = CheckRun(config)
        self.assertEqual(run.status, 1, run)
        cut = [e for e in run.entries if e.message.startswith("Horn address is cut")]
        self.assertEqual(len(cut), 1, run)
        self.assertIn('Write: url: "http://***@127.0.0.1/horn" with the user name, a colon and the '
                      'whole password in place of ***', cut[0].arguments)
        self.assertNotIn(b"5678", run.raw)
        self.assertNotIn(b"admin:", run.raw)

    def test_no_color_leaves_out_every_escape_sequence(self):
        coloured = CheckRun(horn_config("http://192.168.1.50/api/horn"))
        plain = CheckRun(horn_config("http://192.168.1.50/api/horn"), env={"NO_COLOR": "1"})
        self.assertTrue(ANSI.search(coloured.raw))
        self.assertNotIn(b"\x1b", plain.raw)
        self.assertEqual(plain.status, 0)


@unittest.skipUnless(os.access(sim_path(), os.X_OK),
                     "the demo horn is not built here (set KOLVO_HORN_SIM to a Linux build's)")
class TryAgainstTheDemoHorn(unittest.TestCase):
    def start_horn(self):
        sim = HornSim("--user", USER, "--password", PASSWORD, "--algorithm", "SHA-256")
        self.addCleanup(sim.stop)
        return sim

    def test_the_right_password_sounds_the_horn_and_exits_zero(self):
        sim = self.start_horn()
        run = CheckRun(horn_config(sim.url + "/api/horn"), args=["--try"])
        self.assertEqual(run.status, 0, run)
        sent = [e for e in run.entries if e.message.startswith("Sending HTTP request to ")]
        self.assertEqual(len(sent), 1, run)
        self.assertEqual(sent[0].message, f"Sending HTTP request to {sim.url}/api/horn")
        self.assertEqual(sent[0].arguments[0], "Reason: Config File")
        self.assertEqual(sent[0].arguments[2], "Status Code: 200 OK")
        sim.wait_for_line("credentials valid, horn sounded -> 200 OK")
        self.assertFalse([m for m in run.messages() if m[1].startswith("Likely cause")])

    def test_a_wrong_password_shows_the_401_line_and_the_cause_and_exits_one(self):
        sim = self.start_horn()
        run = CheckRun(horn_config(sim.url + "/api/horn", password="guess"), args=["--try"])
        self.assertEqual(run.status, 1, run)
        messages = run.messages()
        failed = messages.index(("ERROR", "HTTP request failed: 401 Unauthorized"))
        self.assertEqual(messages[failed + 1],
                         ("INFO", "Likely cause: the horn refused the user name or password"))
        self.assertTrue(run.entries[failed + 1].arguments[0].startswith(
            "What to do: check username and password"), run)
        sim.wait_for_line("credentials INVALID: response does not match")
        self.assertNotIn("guess", run.text)

    def test_a_refused_port_exits_one_with_the_cause(self):
        run = CheckRun(horn_config(f"http://127.0.0.1:{free_port()}/api/horn"), args=["--try"])
        self.assertEqual(run.status, 1, run)
        errors = [m for level, m in run.messages() if level == "ERROR"]
        self.assertEqual(len(errors), 1, run)
        self.assertTrue(errors[0].startswith('Get "http://127.0.0.1:'), run)
        self.assertIn(("INFO", "Likely cause: the horn's address answered, but nothing listens "
                               "on that port: wrong port, horn service down, or a firewall "
                               "rejecting"), run.messages())


def two_horns_config(hall_url, yard_url):
    return ("horns:\n"
            f"  - name: hall\n    url: {yaml_quote(hall_url)}\n"
            f"    username: {yaml_quote(USER)}\n    password: {yaml_quote(PASSWORD)}\n"
            f"  - name: yard\n    url: {yaml_quote(yard_url)}\n"
            f"    username: {yaml_quote(USER)}\n    password: {yaml_quote(PASSWORD)}\n"
            + CLEAN_TIMETABLE)


class TryEveryHornOfAList(unittest.TestCase):
    """--try sends one request to each horn of the list at once and names each
    in its lines; --try NAME sends to that horn alone."""

    @staticmethod
    def tried(run):
        """The entries from --try's first line on, as "LEVEL message | argument | ..."."""
        entries = [e for e in run.entries if not is_clock_line(e)]
        start = next(i for i, e in enumerate(entries) if e.message.startswith("Trying "))
        return [" | ".join([f"{e.level.strip()} {e.message.rstrip()}"] + e.arguments)
                for e in entries[start:]]

    def test_one_horn_refusing_fails_the_run_and_both_horns_are_named(self):
        with ScriptedDevice([answer("200 OK")]) as hall, \
                ScriptedDevice([answer("401 Unauthorized")]) as yard:
            config = two_horns_config(hall.url + "/horn", yard.url + "/horn")
            run = CheckRun(config, args=["--try"])
            self.assertEqual((len(hall.requests), len(yard.requests)), (1, 1), run)
            named = CheckRun(config, args=["--try", "hall"])
            self.assertEqual((len(hall.requests), len(yard.requests)), (2, 1), named)
        self.assertEqual(run.status, 1, run)
        lines = self.tried(run)
        self.assertEqual(lines[0], "INFO Trying 2 horns: one request each, all at once", run)
        self.assertRegex(lines[1], "^" + re.escape(f"INFO Sending HTTP request to {hall.url}/horn"
                                                   " | Reason: Config File | Time: ") +
                         r"\d\d:\d\d:\d\d \| Status Code: 200 OK \| Horn: hall$")
        self.assertEqual(lines[2], "ERROR HTTP request failed: 401 Unauthorized Horn: yard", run)
        self.assertTrue(lines[3].startswith("INFO Likely cause: "), run)
        self.assertTrue(lines[3].endswith(" | Horn: yard"), run)
        self.assertEqual(lines[4:], ["ERROR 1 of 2 horns sounded hall: sounded yard: did not sound"],
                         run)
        self.assertIn("API URL (hall): " + hall.url + "/horn", run.text)
        self.assertIn("API URL (yard): " + yard.url + "/horn", run.text)

        self.assertEqual(named.status, 0, named)
        lines = self.tried(named)
        self.assertEqual(lines[0], "INFO Trying the horn: one request now Horn: hall", named)
        self.assertEqual(len(lines), 2, named)
        self.assertTrue(lines[1].startswith("INFO Sending HTTP request to "), named)
        self.assertNotIn("yard:", named.text)

    def test_a_name_no_horn_has_is_a_command_line_error_that_lists_the_names(self):
        run = CheckRun(two_horns_config("http://127.0.0.1:9/horn", "http://127.0.0.1:9/horn"),
                       args=["--try=gate"])
        self.assertEqual(run.status, 2, run)
        self.assertEqual(run.text, 'kolvo-check: no horn is named "gate": the horns under horns '
                                   'are named "hall" and "yard"\n'
                                   'Try "kolvo-check --help" for more information.\n')


class TryAgainstAHornWhoseClockIsOff(unittest.TestCase):
    def test_a_date_three_minutes_ahead_is_named_and_the_status_stays_zero(self):
        ahead = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(minutes=3)
        date = email.utils.format_datetime(ahead, usegmt=True)
        with ScriptedDevice([answer("200 OK", headers=[("Date", date)])]) as dev:
            run = CheckRun(horn_config(dev.url + "/horn"), args=["--try"])
        self.assertEqual(run.status, 0, run)
        off = [e for e in run.entries if e.message.startswith("One of the two clocks is off")]
        self.assertEqual(len(off), 1, run)
        # The answer may come a little after the minute turned: 2 or 3 min, never less.
        self.assertRegex(off[0].message.rstrip(), r"^One of the two clocks is off by (2|3) min$")
        self.assertEqual(off[0].level, "INFO")
        self.assertIn(f"Horn's Date: {date}", off[0].arguments)
        # The machine's own clock line came first, whatever this machine says.
        self.assertTrue([e for e in run.entries if e.message.startswith("Clock ")], run)

    def test_a_date_in_step_with_this_clock_says_nothing(self):
        date = email.utils.format_datetime(datetime.datetime.now(datetime.timezone.utc),
                                           usegmt=True)
        with ScriptedDevice([answer("200 OK", headers=[("Date", date)])]) as dev:
            run = CheckRun(horn_config(dev.url + "/horn"), args=["--try"])
        self.assertEqual(run.status, 0, run)
        self.assertFalse([e for e in run.entries if "clocks is off" in e.message], run)


class TryAgainstAHostileDevice(unittest.TestCase):
    """Device text on kolvo-check's lines is written with visible escapes."""

    CHALLENGES = [
        ("\x1b]0;pwned\x07\x1b[2J\x1b[31mBasic realm=\"x\"",
         r"the horn asks for \x1b]0;pwned\a\x1b[2J\x1b[31mBasic authentication, which Kolvo "
         r"does not speak"),
        ('Digest realm="h", nonce="n", qop="\x1b[2Jauth-x"',
         r'the horn asks for Digest with qop "\x1b[2Jauth-x", which Kolvo does not speak'),
        ('digest\x1b[5m realm="h", nonce="n"',
         r"the horn asks for digest\x1b[5m authentication, which Kolvo does not speak"),
    ]

    def test_escapes_in_a_challenge_are_shown_not_obeyed(self):
        for challenge, cause in self.CHALLENGES:
            with self.subTest(challenge=challenge):
                unauthorized = answer("401 Unauthorized", [("WWW-Authenticate", challenge)])
                with ScriptedDevice([unauthorized]) as dev:
                    run = CheckRun(horn_config(dev.url + "/horn"), args=["--try"],
                                   env={"NO_COLOR": "1"})
                self.assertEqual(run.status, 1, run)
                self.assertNotIn(b"\x1b", run.raw)
                self.assertNotIn(b"\x07", run.raw)
                self.assertIn(("INFO", "Likely cause: " + cause), run.messages())

    def test_invisible_characters_of_the_device_and_the_file_show_escaped(self):
        # U+202E shows what follows it backwards: "Oops" and "kO" would read "Oops Ok".
        status = "500 Oops\u202ekO".encode("utf-8").decode("latin-1")
        with ScriptedDevice([answer(status)]) as dev:
            config = (f'horns:\n  - name: "hall\\u202e"\n    url: "{dev.url}/horn"\n'
                      f"    username: u\n    password: p\n" + CLEAN_TIMETABLE)
            run = CheckRun(config, args=["--try"], env={"NO_COLOR": "1"})
        self.assertEqual(run.status, 1, run)
        self.assertNotIn("\u202e".encode("utf-8"), run.raw)
        self.assertIn("HTTP request failed: 500 Oops\\u202ekO", run.text)
        self.assertIn("Horn: hall\\u202e", run.text)
        self.assertIn("API URL (hall\\u202e): ", run.text)


@unittest.skipIf(shutil.which("openssl") is None, "needs openssl")
@unittest.skipIf(os.environ.get("KOLVO_RUNNER"),
                 "Wine's TLS accepts any certificate: certificate failures are tested on Linux")
class TryAgainstACertificateKolvoRefuses(unittest.TestCase):
    """The kind of a certificate failure, as the transport sets it, picks the cause."""

    def run_against(self, host, env):
        with tempfile.TemporaryDirectory(prefix="kolvo-check-tls-") as folder:
            make_certificates(folder)
            tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            tls.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
            with ScriptedDevice([answer("200 OK")], host=host, tls=tls) as dev:
                env = {k: v.replace("{folder}", folder) for k, v in env.items()}
                run = CheckRun(horn_config(dev.https_url + "/horn"), args=["--try"], env=env)
        self.assertEqual(run.status, 1, run)
        return [m for _, m in run.messages() if m.startswith("Likely cause")]

    def test_an_authority_this_machine_does_not_trust(self):
        self.assertEqual(self.run_against("127.0.0.1", {}),
                         ["Likely cause: the horn's HTTPS certificate is not from an authority "
                          "this machine trusts"])

    def test_a_certificate_made_for_another_name(self):
        # Trusted, but made for localhost and 127.0.0.1, not 127.0.0.2.
        self.assertEqual(self.run_against("127.0.0.2", {"SSL_CERT_FILE": "{folder}/ca.pem"}),
                         ["Likely cause: the certificate was made for another name"])


def silent_port():
    """A loopback port whose listener accepts no connection and answers nothing:
    its backlog is full, so new connection attempts are dropped unanswered.
    Returns the port and the sockets to close afterwards."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    held = [listener]
    for _ in range(16):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        held.append(s)
        _, writable, _ = select.select([], [s], [], 0.5)
        if not writable:
            return port, held  # this attempt got no answer: the backlog is full
    raise AssertionError("the listener kept accepting connections")


class TryAgainstAHornThatNeverAnswers(unittest.TestCase):
    def test_the_cause_names_the_connect_timeout_and_its_limit(self):
        port, held = silent_port()
        try:
            run = CheckRun(horn_config(f"http://127.0.0.1:{port}/api/horn"), args=["--try"])
        finally:
            for s in held:
                s.close()
        self.assertEqual(run.status, 1, run)
        self.assertIn(("ERROR", f'Get "http://127.0.0.1:{port}/api/horn": timeout connecting '
                                f'to the horn (30 s)'), run.messages())
        cause = [m for _, m in run.messages() if m.startswith("Likely cause")]
        self.assertEqual(cause, ["Likely cause: no answer to the connection within 30 s (the "
                                 "connect timeout): horn switched off, wrong IP address, not "
                                 "routable from this machine, or a firewall dropping packets"],
                         run)


if __name__ == "__main__":
    unittest.main()
