"""Slow and huge output is slow, not lost: a large start-up written to a file,
a flood of lines to a terminal that is read all the time, and kolvo-check
behind a reader that takes its output a little at a time."""
import os
import pty
import re
import subprocess
import sys
import tempfile
import termios
import unittest

from kolvo_e2e import FdReader, KolvoRun, check_command, clean_environment, strip_ansi

STALL_REPORT = b"Console output stalled"

# Like a pager showing its first screen: takes nothing for 5 s, then reads
# its standard input 16 KB at a time with a pause between, and writes what it
# read to the file named by its argument.
SLOW_READER = """
import os, sys, time
time.sleep(5)
with open(sys.argv[1], "wb") as out:
    while True:
        chunk = os.read(0, 16384)
        if not chunk:
            break
        out.write(chunk)
        time.sleep(0.3)
"""


def timeless(output: bytes) -> bytes:
    output = re.sub(rb"\(in [^)]*\)", b"(in)", output)
    return re.sub(rb"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ", b"", output)


@unittest.skipIf(os.environ.get("KOLVO_RUNNER"),
                 "Linux files, terminals and pipes; the writer is unit-tested everywhere")
class SlowOutput(unittest.TestCase):
    def test_a_start_up_over_a_mebibyte_to_a_file_loses_no_line(self):
        # 120,000 times: the "Config loaded" line alone is over 1 MiB.
        times = "".join(f"  - {h:02d}:{m:02d}:{s:02d}\n"
                        for h in range(24) for m in range(60) for s in range(60))
        times = "".join(times.splitlines(keepends=True)[:120000])
        with KolvoRun("days: [Monday]\ntimes:\n" + times) as run:
            data = run.wait_for(b"Kolvo system activated!", 60)
            self.assertNotIn(STALL_REPORT, strip_ansi(data))
            self.assertIn(b"09:19:59", strip_ansi(data))  # the last of the times

    def test_a_flood_of_lines_to_a_terminal_read_all_the_time_shows_every_line(self):
        count = 100000
        holidays = "".join(f"  - not-a-date-{i}\n" for i in range(count))
        master, terminal = pty.openpty()
        attrs = termios.tcgetattr(terminal)
        attrs[1] &= ~termios.OPOST  # line feeds arrive as written
        termios.tcsetattr(terminal, termios.TCSANOW, attrs)
        reader = FdReader(master).start()
        try:
            with KolvoRun("holidays:\n" + holidays, stdout=terminal):
                data = reader.wait_for(lambda d: b"Kolvo system activated!" in d, 300)
            plain = strip_ansi(data)
            self.assertEqual(plain.count(b"ERROR Holiday ignored"), count)
            self.assertIn(b"not-a-date-%d" % (count - 1), plain)
            self.assertNotIn(STALL_REPORT, plain)
        finally:
            os.close(terminal)
            os.close(master)

    def test_kolvo_check_waits_for_a_slow_reader_and_every_byte_arrives(self):
        with tempfile.TemporaryDirectory(prefix="kolvo-e2e-") as folder:
            config = os.path.join(folder, "config.yaml")
            with open(config, "w") as f:
                f.write("horn: {url: http://127.0.0.1:9/horn}\n"
                        "times: [08:00:00, 12:30:00, 17:45:00]\n"
                        "days: [Monday, Tuesday, Wednesday, Thursday, Friday]\n")
            env = clean_environment({"NO_COLOR": "1"})
            args = check_command() + ["--next", "1000", config]
            whole = subprocess.run(args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=120)
            self.assertGreater(len(whole.stdout), 64 * 1024, "not enough output to hold up")
            received = os.path.join(folder, "received")
            reader = subprocess.Popen([sys.executable, "-c", SLOW_READER, received],
                                      stdin=subprocess.PIPE)
            try:
                done = subprocess.run(args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                      stdout=reader.stdin, stderr=subprocess.PIPE, timeout=300)
            finally:
                reader.stdin.close()
                reader.wait(timeout=120)
            with open(received, "rb") as f:
                got = f.read()
            self.assertEqual(done.returncode, whole.returncode, done.stderr)
            self.assertEqual(done.stderr, b"")
            # The clock moves on between the two runs: compare all but the
            # time stamps and the "(in ...)" of the plan.
            self.assertEqual(timeless(got), timeless(whole.stdout))


if __name__ == "__main__":
    unittest.main()
