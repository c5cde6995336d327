"""Special days end to end: on a listed date the entry's own times replace the
configured times; a date listed for tomorrow changes nothing today."""
import time
import unittest

from kolvo_e2e import KolvoRun, log_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer


def local_date(epoch_seconds: int) -> str:
    return time.strftime("%Y-%m-%d", time.localtime(epoch_seconds))


def special_config(url, root_seconds, entries):
    """`entries`: (dates, times) pairs, each a list of texts."""
    text = schedule_config(url, root_seconds) + "special:\n"
    for dates, times in entries:
        text += "  - dates: [" + ", ".join(dates) + "]\n"
        text += "    times: [" + ", ".join(f'"{t}"' for t in times) + "]\n"
    return text


def is_sending(entry):
    return entry.level == "INFO" and entry.message.startswith("Sending HTTP request to")


def is_special_line(entry):
    return entry.level == "INFO" and entry.message.startswith("Special day:")


class SpecialDays(unittest.TestCase):
    def test_today_special_sounds_its_own_time_and_not_the_root_time(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            own, root = upcoming_seconds(2)
            today = local_date(own[2])
            config = special_config(dev.url + "/horn", [root], [([today], [own[1]])])
            with KolvoRun(config) as run:
                line = wait_entries(run, is_special_line, timeout=30)[0]
                self.assertEqual(line.message, "Special day: the horn follows its own times today")
                self.assertEqual(line.arguments,
                                 [f"Date: {today}", f"Special: {today}", f"Times: [{own[1]}]"])
                wait_entries(run, is_sending, timeout=30)
                # Let the root time pass too, and one more second.
                while time.time() < root[2] + 2:
                    time.sleep(0.1)
                self.assertEqual(len(dev.requests), 1)
                entries = log_entries(run.output())
                sent = [e for e in entries if is_sending(e)]
                self.assertEqual(len(sent), 1, entries)
                self.assertIn(f"Time: {own[1]}", sent[0].arguments)
                self.assertEqual(len([e for e in entries if is_special_line(e)]), 1)
                loaded = [e for e in entries if e.message.startswith("Special days loaded")]
                self.assertEqual(len(loaded), 1, entries)
                self.assertIn(f"{today}: [{own[1]}]",
                              " ".join([loaded[0].message] + loaded[0].arguments))

    def test_tomorrow_special_leaves_today_to_the_root_times(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(1)
            tomorrow = local_date(secs[0][2] + 86400)
            config = special_config(dev.url + "/horn", secs,
                                    [([tomorrow], []), (["2027-02-30"], ["08:00:00"])])
            with KolvoRun(config) as run:
                sent = wait_entries(run, is_sending, timeout=30)[0]
                self.assertIn(f"Time: {secs[0][1]}", sent.arguments)
                self.assertEqual(len(dev.requests), 1)
                entries = log_entries(run.output())
                self.assertFalse([e for e in entries if is_special_line(e)])
                ignored = [e for e in entries if e.message.startswith("Special day ignored")]
                self.assertEqual(len(ignored), 1, entries)
                self.assertIn('"2027-02-30": no such date',
                              " ".join([ignored[0].message] + ignored[0].arguments))


if __name__ == "__main__":
    unittest.main()
