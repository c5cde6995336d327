"""The first horn: kolvo, started on a config.yaml naming the demo horn
(kolvo-horn-sim) a few seconds ahead, sounds it in that second with Digest
credentials. The cross-built programs run this one under their emulator
against the build machine's demo horn."""
import os
import unittest

from horn_sim import HornSim, sim_path
from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries

USER, PASSWORD = "horn-admin", "first horn"


@unittest.skipUnless(os.access(sim_path(), os.X_OK), "no demo horn built on this machine")
class FirstHorn(unittest.TestCase):
    def test_the_first_configured_second_sounds_the_demo_horn(self):
        with HornSim("--user", USER, "--password", PASSWORD) as sim:
            (slot,) = upcoming_seconds(1)
            with KolvoRun(schedule_config(sim.url + "/horn", [slot], USER, PASSWORD)) as run:
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             timeout=60)
                line = sim.wait_for_line("credentials valid, horn sounded", timeout=10)
                entries = horn_entries(run.output())
                self.assertEqual([(e.level, e.message) for e in entries],
                                 [("INFO", f"Sending HTTP request to {sim.url}/horn")], entries)
                self.assertIn(f"Time: {slot[1]}", entries[0].arguments)
                self.assertIn("Status Code: 200 OK", entries[0].arguments)
                self.assertIn("GET /horn", line)


if __name__ == "__main__":
    unittest.main()
