"""The Windows release zip: its files, a stripped kolvo.exe, and that
kolvo.exe taken out of it starts (under KOLVO_RUNNER, i.e. Wine)."""
import os
import subprocess
import unittest
import zipfile

from package_test_support import (ReleaseFolder, build_release, expected_version_line,
                                  local_links, stale_sentences, starts_and_shows_banner)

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
        cls.zip_name = f"kolvo-{os.environ['KOLVO_VERSION']}-windows-x86_64"
        # The folder the README and the docs name: unpacked into C:\ it is C:\Kolvo.
        cls.name = "Kolvo"
        cls.with_check = bool(os.environ.get("KOLVO_CHECK_EXE"))
        cls.with_service = bool(os.environ.get("KOLVO_SERVICE_EXE"))

    @classmethod
    def tearDownClass(cls):
        cls.folder.__exit__(None, None, None)

    def test_zip_holds_one_folder_with_everything_a_windows_user_needs(self):
        self.assertEqual(os.path.basename(self.zip), self.zip_name + ".zip")
        docs = ["guide.md", "configuration.md", "messages.md", "running.md"]
        with zipfile.ZipFile(self.zip) as z:
            self.assertIsNone(z.testzip())
            names = {n for n in z.namelist() if not n.endswith("/")}
            expected = {"kolvo.exe", "config.example.yaml", "README.txt"}
            expected |= {f"docs/{d}" for d in docs}
            if self.with_check:
                expected.add("kolvo-check.exe")
            if self.with_service:
                expected.add("kolvo-service.exe")
            self.assertEqual(names, {f"{self.name}/{n}" for n in expected})
            readme = z.read(f"{self.name}/README.txt").decode("ascii")
            # The example as Notepad shows it: Windows line ends, same text.
            example = z.read(f"{self.name}/config.example.yaml")
            with open(os.path.join(ROOT, "config.example.yaml"), "rb") as f:
                self.assertEqual(example, f.read().replace(b"\n", b"\r\n"))
        self.assertIn(f"Kolvo System {os.environ['KOLVO_VERSION']} for Windows", readme)
        for text in (readme, example.decode("utf-8")):
            self.assertTrue(all(line.endswith("\r") for line in text.split("\n")[:-1]))
        self.assertEqual("kolvo-check.exe" in readme, self.with_check)
        self.assertEqual("\n  kolvo-service.exe" in readme, self.with_service)
        self.assertIn("kolvo-service.exe install", readme)
        self.assertIn("C:\\Kolvo", readme)

    def test_docs_have_windows_line_ends_link_what_the_zip_holds_and_say_nothing_stale(self):
        with zipfile.ZipFile(self.zip) as z:
            names = set(z.namelist())
            texts = {n: z.read(n).decode("utf-8") for n in names
                     if n.endswith((".md", ".txt", ".yaml"))}
        for name, text in texts.items():
            self.assertNotRegex(text, r"(?<!\r)\n", name)
            self.assertEqual(stale_sentences(text), [], name)
            if name.endswith(".md"):
                for target in local_links(text):
                    shipped = os.path.normpath(os.path.join(os.path.dirname(name), target))
                    self.assertIn(shipped.replace(os.sep, "/"), names, f"{name}: {target}")
        # The same words as the pages in the source, links aside.
        with open(os.path.join(ROOT, "docs", "running.md"), encoding="utf-8") as f:
            source = f.read()
        self.assertEqual(len(texts[f"{self.name}/docs/running.md"].split()), len(source.split()))

    def test_kolvo_exe_is_the_stripped_program_and_starts(self):
        with zipfile.ZipFile(self.zip) as z:
            z.extractall(self.dir)
        exe = os.path.join(self.dir, self.name, "kolvo.exe")
        self.assertIn("no symbols", symbols(exe))
        output = starts_and_shows_banner(exe, timeout=120)
        self.assertIn(expected_version_line(), output)


if __name__ == "__main__":
    unittest.main()
