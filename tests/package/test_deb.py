"""The Debian package: what dpkg-deb shows of it, and a program taken out of
it that starts."""
import gzip
import os
import re
import shutil
import stat
import subprocess
import unittest

from package_test_support import (ReleaseFolder, build_release, expected_version_line,
                                  local_links, stale_sentences, starts_and_shows_banner)
from recorded_commands import RecordedCommands


# What the maintainer scripts may call that changes the machine.
MAINTAINER_COMMANDS = ["adduser", "addgroup", "deluser", "delgroup", "userdel", "groupdel",
                       "usermod", "getent", "dpkg-statoverride", "deb-systemd-helper",
                       "deb-systemd-invoke", "systemctl", "rm", "rmdir"]
DOCS = "/usr/share/doc/kolvo/"
# The package's own user as getent shows it; its primary group is the kolvo group (998).
SYSTEM_USER = "kolvo:x:997:998::/nonexistent:/usr/sbin/nologin"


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
        arch = os.environ.get("KOLVO_DEB_ARCH") or subprocess.run(
            ["dpkg", "--print-architecture"], check=True, stdout=subprocess.PIPE,
            text=True).stdout.strip()
        self.assertRegex(dpkg_deb("--field", self.deb, "Architecture"), rf"^{arch}\n$")
        self.assertEqual(os.path.basename(self.deb),
                         f"kolvo_{os.environ['KOLVO_VERSION']}_{arch}.deb")

    def test_control_names_version_library_dependencies_and_the_disabled_service(self):
        info = dpkg_deb("--info", self.deb)
        self.assertRegex(info, rf"(?m)^ Version: {re.escape(os.environ['KOLVO_VERSION'])}$")
        depends = re.search(r"(?m)^ Depends: (.*)$", info).group(1)
        for library in ("libc6 (>=", "libcurl4", "libyaml-0-2", "libunistring", "libgcrypt20",
                        "adduser"):
            self.assertIn(library, depends)
        # Each library asks for the version that brought the symbols the
        # programs use (its symbols file), on every architecture: never a
        # point release of the build machine or sysroot ("252.39",
        # "12.2.0-14+deb12u1"), which older installs of the release lack.
        self.assertEqual([d for d in depends.split(", ") if re.search(r"\(>= [^)]*[-+~]", d)], [],
                         depends)
        self.assertIn("systemctl enable --now kolvo", info)
        for script in ("postinst", "prerm", "postrm", "conffiles", "md5sums"):
            self.assertRegex(info, rf"(?m)^ +\d+ bytes, +\d+ lines +\*? *{script}\b")

    def test_files_owners_and_modes(self):
        entries = contents(self.deb)
        expected = {
            "/usr/bin/kolvo": "-rwxr-xr-x",
            "/lib/systemd/system/kolvo.service": "-rw-r--r--",
            "/lib/systemd/system/kolvo@.service": "-rw-r--r--",
            # The group becomes kolvo on install (dpkg-statoverride in the postinst).
            "/etc/kolvo/config.yaml": "-rw-r-----",
            "/usr/share/doc/kolvo/copyright": "-rw-r--r--",
            "/usr/share/doc/kolvo/changelog.gz": "-rw-r--r--",
            "/usr/share/man/man1/kolvo.1.gz": "-rw-r--r--",
            # The documentation, compressed as Debian's policy asks of files over 4 kB.
            DOCS + "guide.md.gz": "-rw-r--r--",
            DOCS + "configuration.md.gz": "-rw-r--r--",
            DOCS + "messages.md.gz": "-rw-r--r--",
            DOCS + "running.md.gz": "-rw-r--r--",
            DOCS + "examples/config.example.yaml": "-rw-r--r--",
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

    def maintainer_script(self, script, *args, listed=False, accounts=None, made=None,
                          links=(), calls_in=None):
        """Runs a maintainer script with the system commands it calls recorded
        (dpkg-statoverride --list answering as `listed`, getent with the
        `accounts` given, e.g. {"group kolvo": "kolvo:x:1001:alice"}) in a
        stand-in root whose /var/lib/kolvo/created holds `made` and which has
        the symbolic links `links` (paths in the root, each to
        /lib/systemd/system/kolvo@.service); returns (exit status, calls,
        output, what /var/lib/kolvo/created holds then or None). The calls
        name the stand-in root as "$ROOT"."""
        answers = {"getent " + key: entry for key, entry in (accounts or {}).items()}
        with ReleaseFolder() as control, ReleaseFolder() as root, RecordedCommands(
                MAINTAINER_COMMANDS, {"dpkg-statoverride --list": 0 if listed else 1,
                                      "getent": 2}, answers) as commands:
            dpkg_deb("--control", self.deb, control)
            created = os.path.join(root, "var/lib/kolvo/created")
            for link in links:
                path = os.path.join(root, link.lstrip("/"))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                os.symlink("/lib/systemd/system/kolvo@.service", path)
            if made is not None:
                os.makedirs(os.path.dirname(created))
                with open(created, "w") as f:
                    f.write(made)
            status, output = commands.run(["sh", os.path.join(control, script), *args],
                                          env={"DPKG_ROOT": root}, check=False)
            record = None
            if os.path.exists(created):
                with open(created) as f:
                    record = f.read()
            calls = [c.replace(root, "$ROOT") for c in commands.calls()]
            return status, calls, output, record

    def test_first_install_makes_the_user_and_config_group_and_leaves_the_service_disabled(self):
        status, calls, output, made = self.maintainer_script("postinst", "configure", "")
        self.assertEqual(status, 0, output)
        self.assertIn("adduser --system --group --quiet --no-create-home --home /nonexistent kolvo",
                      calls)
        self.assertEqual(made, "user\ngroup\n")
        self.assertIn("dpkg-statoverride --update --add root kolvo 0640 /etc/kolvo/config.yaml",
                      calls)
        self.assertIn("deb-systemd-helper update-state kolvo.service", calls)
        self.assertEqual([c for c in calls if "enable" in c or "start" in c], [])
        self.assertIn("/etc/kolvo/config.yaml", output)
        self.assertIn("cd /etc/kolvo && sudo kolvo-check --try", output)
        self.assertIn("systemctl enable --now kolvo", output)
        # Instances are the administrator's to make: only named.
        self.assertIn("/etc/kolvo/NAME", output)
        self.assertIn("systemctl enable --now kolvo@NAME", output)

    def test_upgrade_keeps_the_group_setting_and_says_nothing(self):
        accounts = {"group kolvo": "kolvo:x:998:", "passwd kolvo":
                    "kolvo:x:998:998::/nonexistent:/usr/sbin/nologin"}
        status, calls, output, made = self.maintainer_script(
            "postinst", "configure", "1.1", listed=True, accounts=accounts, made="user\ngroup\n")
        self.assertEqual(status, 0, output)
        self.assertFalse([c for c in calls if "--add" in c or c.startswith("add")], calls)
        self.assertEqual(made, "user\ngroup\n")
        self.assertEqual(output, "")

    def test_existing_system_accounts_are_used_and_only_the_missing_one_is_made(self):
        system_group = "kolvo:x:998:"
        system_user = SYSTEM_USER
        # Everyone else's primary group is another one; the gid appears in other fields.
        others = "root:x:0:0::/root:/bin/sh\nbob:x:998:1000:998:/home/998:/bin/bash"
        cases = [
            ("both there", {"group kolvo": system_group, "passwd kolvo": system_user}, [], None),
            ("both there among other users",
             {"group kolvo": system_group, "passwd kolvo": system_user,
              "passwd": system_user + "\n" + others}, [], None),
            ("group there", {"group kolvo": system_group},
             ["adduser --system --ingroup kolvo --quiet --no-create-home --home /nonexistent "
              "kolvo"], "user\n"),
            ("user there", {"passwd kolvo": system_user},
             ["addgroup --system --quiet kolvo"], "group\n"),
        ]
        for name, accounts, making, made in cases:
            status, calls, output, record = self.maintainer_script(
                "postinst", "configure", "", accounts=accounts)
            self.assertEqual(status, 0, f"{name}: {output}")
            self.assertEqual([c for c in calls if c.startswith("add")], making, name)
            self.assertEqual(record, made, name)
            self.assertIn("dpkg-statoverride --update --add root kolvo 0640 "
                          "/etc/kolvo/config.yaml", calls, name)

    def test_an_ordinary_kolvo_group_or_user_is_refused_and_nothing_is_changed(self):
        cases = [
            ("group of people", {"group kolvo": "kolvo:x:1001:alice"},
             'a group "kolvo" (gid 1001) exists that is not a system group'),
            ("system group with members", {"group kolvo": "kolvo:x:998:alice,bob"},
             'the group "kolvo" has members (alice,bob)'),
            ("group below the system range", {"group kolvo": "kolvo:x:0:"},
             'a group "kolvo" (gid 0) exists that is not a system group'),
            ("ordinary user", {"passwd kolvo": "kolvo:x:1001:1001::/home/kolvo:/bin/bash"},
             'a user "kolvo" (uid 1001) exists that is not a system user'),
            ("system group that is a person's primary group",
             {"group kolvo": "kolvo:x:998:", "passwd": "root:x:0:0::/root:/bin/sh\n"
              "bob:x:1000:998::/home/bob:/bin/bash"},
             'the group "kolvo" is the primary group of bob; they would read'),
            ("primary group of two besides the kolvo user",
             {"group kolvo": "kolvo:x:998:", "passwd kolvo": SYSTEM_USER,
              "passwd": SYSTEM_USER + "\nbob:x:1000:998::/home/bob:/bin/bash\n"
              "daemon2:x:120:998::/:/usr/sbin/nologin"},
             'the group "kolvo" is the primary group of bob,daemon2; they would read'),
        ]
        for name, accounts, message in cases:
            status, calls, output, made = self.maintainer_script(
                "postinst", "configure", "", accounts=accounts)
            self.assertNotEqual(status, 0, name)
            self.assertIn("kolvo: " + message, output, name)
            self.assertIn("dpkg --configure kolvo", output, name)
            self.assertEqual([c for c in calls if not c.startswith("getent")], [], name)
            self.assertIsNone(made, name)

    def test_remove_keeps_user_and_configuration_and_purge_takes_what_the_package_made(self):
        accounts = {"group kolvo": "kolvo:x:998:",
                    "passwd kolvo": "kolvo:x:998:998::/nonexistent:/usr/sbin/nologin"}
        status, calls, _, made = self.maintainer_script("postrm", "remove", accounts=accounts,
                                                        made="user\ngroup\n")
        self.assertEqual(status, 0)
        self.assertFalse([c for c in calls if c.split()[0] in ("userdel", "groupdel", "rm")
                          or "--remove" in c], calls)
        self.assertEqual(made, "user\ngroup\n")
        cases = [
            ("both made", "user\ngroup\n", ["userdel kolvo", "groupdel kolvo"]),
            # The user's primary group is moved off the group, or userdel takes it too.
            ("user made", "user\n", ["usermod -g nogroup kolvo", "userdel kolvo"]),
            ("group made", "group\n", ["groupdel kolvo"]),
            ("nothing made", "", []),
            ("no record (made before records were kept, or never)", None, []),
        ]
        for name, record, removals in cases:
            status, calls, output, left = self.maintainer_script(
                "postrm", "purge", listed=True, accounts=accounts, made=record)
            self.assertEqual(status, 0, f"{name}: {output}")
            for call in ("deb-systemd-helper purge kolvo.service",
                         "dpkg-statoverride --remove /etc/kolvo/config.yaml",
                         "rm -f /etc/kolvo/config.yaml"):
                self.assertIn(call, calls, name)
            self.assertEqual([c for c in calls if c.split()[0] in
                              ("usermod", "userdel", "groupdel", "deluser", "delgroup")],
                             removals, name)
            # The record goes with them (rm is a stand-in too: the file stays here).
            self.assertTrue([c for c in calls if c.startswith("rm -f ")
                             and c.endswith("/var/lib/kolvo/created")], name)
            self.assertEqual(left, record, name)
            self.assertNotIn("crontab", output, name)

    def test_purge_removes_the_links_of_enabled_instances_and_nothing_else(self):
        wants = "/etc/systemd/system/multi-user.target.wants/"
        status, calls, output, _ = self.maintainer_script(
            "postrm", "purge", listed=True, made="",
            links=[wants + "kolvo@yard.service", wants + "kolvo@hall.service"])
        self.assertEqual(status, 0, output)
        self.assertEqual(sorted(c for c in calls if c.startswith("rm -f $ROOT/etc/systemd")),
                         ["rm -f $ROOT" + wants + "kolvo@hall.service",
                          "rm -f $ROOT" + wants + "kolvo@yard.service"])
        # None enabled: the pattern is not taken for a file.
        status, calls, output, _ = self.maintainer_script("postrm", "purge", listed=True,
                                                          made="")
        self.assertEqual(status, 0, output)
        self.assertEqual([c for c in calls if "systemd/system" in c], [])
        # A plain remove keeps them, as it keeps kolvo.service's.
        status, calls, output, _ = self.maintainer_script(
            "postrm", "remove", links=[wants + "kolvo@yard.service"])
        self.assertEqual(status, 0, output)
        self.assertEqual([c for c in calls if c.startswith("rm")], [])

    def test_unit_runs_the_packaged_program_as_kolvo_in_etc_kolvo(self):
        with ReleaseFolder() as root:
            dpkg_deb("-x", self.deb, root)
            with open(os.path.join(root, "lib/systemd/system/kolvo.service")) as f:
                unit = f.read().splitlines()
            with open(os.path.join(root, "lib/systemd/system/kolvo@.service")) as f:
                template = f.read().splitlines()
            top = os.path.join(os.path.dirname(__file__), "..", "..")
            # A short config.yaml; the commented example goes with the documentation.
            with open(os.path.join(root, "etc/kolvo/config.yaml")) as f:
                with open(os.path.join(top, "deploy/debian/config.yaml")) as short:
                    self.assertEqual(f.read(), short.read())
            with open(os.path.join(root, DOCS.lstrip("/"), "examples/config.example.yaml")) as f:
                with open(os.path.join(top, "config.example.yaml")) as example:
                    self.assertEqual(f.read(), example.read())
            verified = {name: self.verify_unit(root, name)
                        for name in ("kolvo.service", "kolvo@.service")}
        shared = ("ExecStart=/usr/bin/kolvo", "User=kolvo", "Group=kolvo", "NoNewPrivileges=yes",
                  "ProtectSystem=strict", "SystemCallFilter=@system-service", "Type=notify",
                  "NotifyAccess=main", "ExecReload=/bin/kill -HUP $MAINPID")
        for line in shared + ("WorkingDirectory=/etc/kolvo",):
            self.assertIn(line, unit)
        # The template: one folder of /etc/kolvo per instance (kolvo@yard: /etc/kolvo/yard).
        for line in shared + ("WorkingDirectory=/etc/kolvo/%i",):
            self.assertIn(line, template)
        for lines in (unit, template):
            self.assertTrue([line for line in lines if line.startswith("WatchdogSec=")])
        for name, done in verified.items():
            if done is not None:
                self.assertEqual(done.returncode, 0, f"{name}: {done.stdout}")

    def test_installed_texts_link_what_is_installed_and_say_nothing_stale(self):
        with ReleaseFolder() as root:
            dpkg_deb("-x", self.deb, root)
            docs = os.path.join(root, DOCS.lstrip("/"))
            texts = {}
            for page in ("guide", "configuration", "messages", "running"):
                with gzip.open(os.path.join(docs, page + ".md.gz"), "rt", encoding="utf-8") as f:
                    texts[page + ".md.gz"] = f.read()
            for path in ("etc/kolvo/config.yaml", "lib/systemd/system/kolvo.service",
                         "lib/systemd/system/kolvo@.service"):
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    texts[path] = f.read()
            for page in ("kolvo.1.gz", "kolvo-check.1.gz"):
                path = os.path.join(root, "usr/share/man/man1", page)
                if os.path.exists(path):
                    with gzip.open(path, "rt", encoding="utf-8") as f:
                        texts[page] = f.read()
            for name, text in texts.items():
                self.assertEqual(stale_sentences(text), [], name)
                if name.endswith(".md.gz"):
                    for target in local_links(text):
                        where = (os.path.join(root, target.lstrip("/")) if target.startswith("/")
                                 else os.path.join(docs, target))
                        self.assertTrue(os.path.exists(where), f"{name}: {target}")
            # The configuration says it is loaded again by itself.
            self.assertIn("again by itself", texts["etc/kolvo/config.yaml"])

    @staticmethod
    def verify_unit(root, name):
        """systemd-analyze verify on the unit `name` as unpacked in `root`, the
        program and manual page taken from there (a template as systemd-analyze
        instantiates it); None without systemd-analyze."""
        if shutil.which("systemd-analyze") is None:
            return None
        unit = os.path.join(root, name)
        with open(os.path.join(root, "lib/systemd/system", name)) as f:
            text = f.read().replace("ExecStart=/usr/bin/kolvo",
                                    "ExecStart=" + os.path.join(root, "usr/bin/kolvo"))
        with open(unit, "w") as f:
            f.write(text)
        return subprocess.run(["systemd-analyze", "verify", unit], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True,
                              env=dict(os.environ, MANPATH=os.path.join(root, "usr/share/man")))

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
