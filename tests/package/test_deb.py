"""The Debian package: what dpkg-deb shows of it, and a program taken out of
it that starts."""
import os
import re
import stat
import subprocess
import unittest

from package_test_support import (ReleaseFolder, build_release, expected_version_line,
                                  starts_and_shows_banner)
from recorded_commands import RecordedCommands


# What the maintainer scripts may call that changes the machine.
MAINTAINER_COMMANDS = ["adduser", "deluser", "delgroup", "userdel", "groupdel", "getent",
                       "dpkg-statoverride", "deb-systemd-helper", "deb-systemd-invoke",
                       "systemctl", "rm", "rmdir"]


def dpkg_deb(*args) -> str:
    return subprocess.run(["dpkg-deb", *args], check=True, stdout=subprocess.PIPE,
                          text=True).stdout


def contents(deb: str) -> dict:
    """Path -> (mode text, owner/group) from dpkg-deb --contents."""
    entries = {}
    for line in dpkg_deb("--contents", deb).splitlines():
        fields = line.split(None, 5)
        path = fields[5].split(" -> ")[0]
        entries[path.lstrip(".")] = (fields[0], fields[1])
    return entries


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = ReleaseFolder()
        cls.dir = cls.folder.__enter__()
        cls.deb = build_release(cls.dir)
        cls.with_check = bool(os.environ.get("KOLVO_CHECK_EXE"))

    @classmethod
    def tearDownClass(cls):
        cls.folder.__exit__(None, None, None)

    def test_file_name_carries_the_version_and_architecture(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout.strip()
        self.assertEqual(os.path.basename(self.deb),
                         f"kolvo_{os.environ['KOLVO_VERSION']}_{arch}.deb")

    def test_control_names_version_library_dependencies_and_the_disabled_service(self):
        info = dpkg_deb("--info", self.deb)
        self.assertRegex(info, rf"(?m)^ Version: {re.escape(os.environ['KOLVO_VERSION'])}$")
        depends = re.search(r"(?m)^ Depends: (.*)$", info).group(1)
        for library in ("libc6 (>=", "libcurl4", "libyaml-0-2", "libunistring", "libgcrypt20",
                        "adduser"):
            self.assertIn(library, depends)
        self.assertIn("systemctl enable --now kolvo", info)
        for script in ("postinst", "prerm", "postrm", "conffiles", "md5sums"):
            self.assertRegex(info, rf"(?m)^ +\d+ bytes, +\d+ lines +\*? *{script}\b")

    def test_files_owners_and_modes(self):
        entries = contents(self.deb)
        expected = {
            "/usr/bin/kolvo": "-rwxr-xr-x",
            "/lib/systemd/system/kolvo.service": "-rw-r--r--",
            # The group becomes kolvo on install (dpkg-statoverride in the postinst).
            "/etc/kolvo/config.yaml": "-rw-r-----",
            "/usr/share/doc/kolvo/copyright": "-rw-r--r--",
            "/usr/share/doc/kolvo/changelog.gz": "-rw-r--r--",
            "/usr/share/man/man1/kolvo.1.gz": "-rw-r--r--",
        }
        if self.with_check:
            expected["/usr/bin/kolvo-check"] = "-rwxr-xr-x"
            expected["/usr/share/man/man1/kolvo-check.1.gz"] = "-rw-r--r--"
        for path, mode in expected.items():
            self.assertIn(path, entries)
            self.assertEqual(entries[path], (mode, "root/root"), path)
        files = {p for p, (m, _) in entries.items() if not m.startswith("d")}
        self.assertEqual(files, set(expected))
        self.assertEqual(entries["/etc/kolvo/"], ("drwxr-xr-x", "root/root"))

    def test_config_is_a_conffile_and_scripts_are_valid_shell(self):
        with ReleaseFolder() as control:
            dpkg_deb("--control", self.deb, control)
            with open(os.path.join(control, "conffiles")) as f:
                self.assertEqual(f.read(), "/etc/kolvo/config.yaml\n")
            for script in ("postinst", "prerm", "postrm"):
                path = os.path.join(control, script)
                self.assertTrue(os.stat(path).st_mode & stat.S_IXUSR, script)
                subprocess.run(["sh", "-n", path], check=True)

    def maintainer_script(self, script, *args, listed=False):
        """Runs a maintainer script with the system commands it calls recorded
        (dpkg-statoverride --list answering as `listed`); returns (calls, output)."""
        with ReleaseFolder() as control, RecordedCommands(
                MAINTAINER_COMMANDS, {"dpkg-statoverride --list": 0 if listed else 1}) as commands:
            dpkg_deb("--control", self.deb, control)
            output = commands.run(["sh", os.path.join(control, script), *args])
            return commands.calls(), output

    def test_first_install_makes_the_user_and_config_group_and_leaves_the_service_disabled(self):
        calls, output = self.maintainer_script("postinst", "configure", "")
        self.assertIn("adduser --system --group --quiet --no-create-home --home /nonexistent kolvo",
                      calls)
        self.assertIn("dpkg-statoverride --update --add root kolvo 0640 /etc/kolvo/config.yaml",
                      calls)
        self.assertIn("deb-systemd-helper update-state kolvo.service", calls)
        self.assertEqual([c for c in calls if "enable" in c or "start" in c], [])
        self.assertIn("/etc/kolvo/config.yaml", output)
        self.assertIn("cd /etc/kolvo && sudo kolvo-check --try", output)
        self.assertIn("systemctl enable --now kolvo", output)

    def test_upgrade_keeps_the_group_setting_and_says_nothing(self):
        calls, output = self.maintainer_script("postinst", "configure", "1.1", listed=True)
        self.assertFalse([c for c in calls if "--add" in c], calls)
        self.assertEqual(output, "")

    def test_remove_keeps_user_and_configuration_and_purge_takes_them(self):
        calls, _ = self.maintainer_script("postrm", "remove")
        self.assertFalse([c for c in calls if c.split()[0] in ("deluser", "delgroup", "rm")
                          or "--remove" in c], calls)
        calls, _ = self.maintainer_script("postrm", "purge", listed=True)
        for call in ("deb-systemd-helper purge kolvo.service",
                     "dpkg-statoverride --remove /etc/kolvo/config.yaml",
                     "rm -f /etc/kolvo/config.yaml",
                     "deluser --system --quiet kolvo",
                     "delgroup --system --quiet kolvo"):
            self.assertIn(call, calls)

    def test_unit_runs_the_packaged_program_as_kolvo_in_etc_kolvo(self):
        with ReleaseFolder() as root:
            dpkg_deb("-x", self.deb, root)
            with open(os.path.join(root, "lib/systemd/system/kolvo.service")) as f:
                unit = f.read().splitlines()
            with open(os.path.join(root, "etc/kolvo/config.yaml")) as f:
                with open(os.path.join(os.path.dirname(__file__), "..", "..",
                                       "config.example.yaml")) as example:
                    self.assertEqual(f.read(), example.read())
        for line in ("ExecStart=/usr/bin/kolvo", "User=kolvo", "Group=kolvo",
                     "WorkingDirectory=/etc/kolvo", "NoNewPrivileges=yes",
                     "ProtectSystem=strict", "SystemCallFilter=@system-service"):
            self.assertIn(line, unit)

    def test_extracted_programs_are_stripped_and_kolvo_starts_with_its_banner(self):
        with ReleaseFolder() as root:
            dpkg_deb("-x", self.deb, root)
            programs = ["kolvo"] + (["kolvo-check"] if self.with_check else [])
            for name in programs:
                path = os.path.join(root, "usr/bin", name)
                sections = subprocess.run(["readelf", "-S", "-W", path], check=True,
                                          stdout=subprocess.PIPE, text=True).stdout
                self.assertNotIn(".symtab", sections, name)
                self.assertNotIn(".debug_", sections, name)
            output = starts_and_shows_banner(os.path.join(root, "usr/bin/kolvo"), timeout=30)
            self.assertIn(expected_version_line(), output)


if __name__ == "__main__":
    unittest.main()
