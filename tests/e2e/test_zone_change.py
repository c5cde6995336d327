"""A change of the system's time zone while the program runs takes effect at
once: the schedule matches and the log stamps in the new zone.

Linux only. The program runs in a mount namespace of its own where the system
zone file (/etc/localtime) is a file of the test's, rewritten in place while the
program runs; the machine's own zone is never touched."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from kolvo_e2e import KolvoRun, WEEKDAYS, horn_entries, wait_entries
from scripted_device import ScriptedDevice, answer

ZONEINFO = "/usr/share/zoneinfo/Etc"
# Etc/GMT-9 is nine hours east of UTC (the sign is POSIX's).
EAST_NINE = ("GMT-9", 9 * 3600)
EAST_FIVE = ("GMT-5", 5 * 3600)

# Binds the file named by $1 over the system zone file, then runs the rest
# with TZ unset: the zone the system sets is the one the program must follow.
WRAPPER = 'mount --bind "$1" /etc/localtime && shift && unset TZ && exec "$@"'


def zone_bytes(name):
    with open(os.path.join(ZONEINFO, name), "rb") as f:
        return f.read()


def namespace_prefix(zone_file):
    return ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private",
            "sh", "-c", WRAPPER, "sh", zone_file]


def namespaces_work(zone_file):
    try:
        done = subprocess.run(namespace_prefix(zone_file) + ["true"], capture_output=True,
                              timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def local_text(epoch, offset, pattern):
    return time.strftime(pattern, time.gmtime(epoch + offset))


def replace_in_place(path, data):
    """New contents under the same inode (the bind mount keeps pointing at it),
    with a modification time the library has not seen."""
    old = os.stat(path).st_mtime
    with open(path, "r+b") as f:
        f.truncate(0)
        f.write(data)
    os.utime(path, (old + 10, old + 10))


@unittest.skipUnless(sys.platform.startswith("linux") and not os.environ.get("KOLVO_RUNNER"),
                     "a Linux mount namespace stands in for the system zone")
class ZoneChange(unittest.TestCase):
    def setUp(self):
        if shutil.which("unshare") is None or not os.path.exists("/etc/localtime"):
            self.skipTest("no unshare or no /etc/localtime")
        self.folder = tempfile.TemporaryDirectory(prefix="kolvo-zone-")
        self.zone_file = os.path.join(self.folder.name, "localtime")
        with open(self.zone_file, "wb") as f:
            f.write(zone_bytes(EAST_NINE[0]))
        if not namespaces_work(self.zone_file):
            self.skipTest("mount namespaces are not allowed here")

    def tearDown(self):
        self.folder.cleanup()

    def test_a_new_zone_counts_from_the_next_second_on(self):
        before_offset = EAST_NINE[1]
        after_offset = EAST_FIVE[1]
        first = int(time.time()) + 4
        second = first + 4
        times = [local_text(first, before_offset, "%H:%M:%S"),
                 local_text(second, after_offset, "%H:%M:%S")]
        config = "\n".join([
            "horn:", '  url: "{url}"', '  username: "admin"', '  password: "secret"', "times:",
            *[f'  - "{t}"' for t in times], "days:", *[f"  - {d}" for d in WEEKDAYS]]) + "\n"

        with ScriptedDevice([answer("200 OK"), answer("200 OK")]) as dev:
            text = config.replace("{url}", dev.url + "/horn")
            with KolvoRun(text, prefix=namespace_prefix(self.zone_file)) as run:
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             count=1, timeout=20)
                replace_in_place(self.zone_file, zone_bytes(EAST_FIVE[0]))
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             count=2, timeout=20)
                sends = [e for e in horn_entries(run.output())
                         if e.message.startswith("Sending HTTP request to")]
                self.assertEqual(len(dev.requests), 2)
                # Each request came in its configured second, by the zone of that moment,
                # and its log stamp reads that zone's time.
                self.assertEqual([e.stamp for e in sends], [
                    local_text(first, before_offset, "%Y-%m-%d %H:%M:%S"),
                    local_text(second, after_offset, "%Y-%m-%d %H:%M:%S")])
                # Going back four hours repeats local time: no time is reported missed.
                self.assertFalse([e for e in horn_entries(run.output()) if e.level == "ERROR"])


if __name__ == "__main__":
    unittest.main()
