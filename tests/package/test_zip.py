"""The Windows release zip: its files, a stripped kolvo.exe, and that
kolvo.exe taken out of it starts (under KOLVO_RUNNER, i.e. Wine)."""
import os
import subprocess
import unittest
import zipfile

from package_test_support import (ReleaseFolder, build_release, expected_version_line,
                                  starts_and_shows_banner)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def symbols(path: str) -> str:
    """What nm finds in a PE file: empty output and "no symbols" when stripped."""
    done = subprocess.run(["x86_64-w64-mingw32-nm", path], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    return done.stdout


class WindowsZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = ReleaseFolder()
        cls.dir = cls.folder.__enter__()
        cls.zip = build_release(os.path.join(cls.dir, "dist"))
        cls.name = f"kolvo-{os.environ['KOLVO_VERSION']}-windows-x86_64"
        cls.with_check = bool(os.environ.get("KOLVO_CHECK_EXE"))

    @classmethod
    def tearDownClass(cls):
        cls.folder.__exit__(None, None, None)

    def test_zip_holds_one_folder_with_everything_a_windows_user_needs(self):
        self.assertEqual(os.path.basename(self.zip), self.name + ".zip")
        with zipfile.ZipFile(self.zip) as z:
            self.assertIsNone(z.testzip())
            names = {n for n in z.namelist() if not n.endswith("/")}
            expected = {"kolvo.exe", "config.example.yaml", "kolvo-task.cmd",
                        "install-task.cmd", "README.txt"}
            if self.with_check:
                expected.add("kolvo-check.exe")
            self.assertEqual(names, {f"{self.name}/{n}" for n in expected})
            readme = z.read(f"{self.name}/README.txt").decode("ascii")
            for n, source in (("config.example.yaml", "config.example.yaml"),
                              ("kolvo-task.cmd", "deploy/kolvo-task.cmd"),
                              ("install-task.cmd", "deploy/install-task.cmd")):
                with open(os.path.join(ROOT, source), "rb") as f:
                    self.assertEqual(z.read(f"{self.name}/{n}"), f.read(), n)
        self.assertIn(f"Kolvo System {os.environ['KOLVO_VERSION']} for Windows", readme)
        self.assertTrue(all(line.endswith("\r") for line in readme.split("\n")[:-1]))
        self.assertEqual("kolvo-check.exe" in readme, self.with_check)

    def test_kolvo_exe_is_the_stripped_program_and_starts(self):
        with zipfile.ZipFile(self.zip) as z:
            z.extractall(self.dir)
        exe = os.path.join(self.dir, self.name, "kolvo.exe")
        self.assertIn("no symbols", symbols(exe))
        output = starts_and_shows_banner(exe, timeout=120)
        self.assertIn(expected_version_line(), output)


if __name__ == "__main__":
    unittest.main()
