"""Runs the end-to-end tests of one file, as `python -m unittest -v` would:

    python run_e2e.py test_reload

With KOLVO_E2E_SMOKE=1 (the Windows build's tests of behaviour that Linux and
Windows share: the Linux builds run them in full) only the file's smoke test
runs: the one marked @smoke (kolvo_e2e.smoke), else the first one written in
the file that is not skipped outright. KOLVO_E2E_FULL=1 runs them all anyway."""
import importlib
import inspect
import os
import sys
import unittest


def tests_of(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from tests_of(test)
        else:
            yield test


def method_of(test):
    return getattr(type(test), test._testMethodName)


def skipped_outright(test):
    return bool(getattr(type(test), "__unittest_skip__", False)
                or getattr(method_of(test), "__unittest_skip__", False))


def written_at(test):
    """Where the test stands in its file: its class, then its method."""
    method = inspect.unwrap(method_of(test))
    return (inspect.getsourcelines(type(test))[1], method.__code__.co_firstlineno)


def smoke_test(tests):
    """The test a smoke run keeps, or None for a file without any."""
    marked = [t for t in tests if getattr(method_of(t), "kolvo_smoke", False)]
    candidates = [t for t in (marked or tests) if not skipped_outright(t)]
    return min(candidates, key=written_at) if candidates else None


def main(argv):
    if len(argv) != 2:
        print("usage: run_e2e.py test_module", file=sys.stderr)
        return 2
    module = importlib.import_module(argv[1])
    tests = list(tests_of(unittest.defaultTestLoader.loadTestsFromModule(module)))
    if os.environ.get("KOLVO_E2E_SMOKE") == "1" and os.environ.get("KOLVO_E2E_FULL") != "1":
        chosen = smoke_test(tests)
        print(f"smoke run: {chosen.id() if chosen else 'no test to run'} "
              f"(of {len(tests)}; KOLVO_E2E_FULL=1 runs them all)", file=sys.stderr)
        tests = [chosen] if chosen else []
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(tests))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
