"""scripts/include-layers and scripts/include-cycles on small trees of their own."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts')

MAP = """# Map

## Folders are layers

    common  <-  console, config  <-  findings  <-  app
    app/lock  <-  app/loop  <-  app

| Folder | What |

## Names

    common  <-  findings
"""


def run(script, tree, *extra):
    with tempfile.TemporaryDirectory() as top:
        src = os.path.join(top, 'src')
        for path, text in tree.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        with open(os.path.join(top, 'hacking.md'), 'w', encoding='utf-8') as f:
            f.write(MAP)
        args = [sys.executable, os.path.join(SCRIPTS, script), src]
        if script == 'include-layers':
            args.append(os.path.join(top, 'hacking.md'))
        done = subprocess.run(args + list(extra), capture_output=True, text=True)
        return done.returncode, done.stdout.replace(src + os.sep, 'src/').replace(src + '/', 'src/')


def including(target):
    return f'#pragma once\n\n#include <string>\n#include "{target}"\n'


class IncludeLayersTest(unittest.TestCase):
    def test_includes_that_keep_the_order_pass(self):
        tree = {
            'common/a.hpp': '#pragma once\n',
            'console/b.hpp': including('common/a.hpp'),
            'config/c.hpp': including('config/d.hpp'),
            'config/d.hpp': '#pragma once\n',
            'findings/e.cpp': including('console/b.hpp') + '#include "config/c.hpp"\n',
            'app/main.cpp': including('app/loop/f.hpp') + '#include "findings/e.hpp"\n',
            'app/loop/f.hpp': including('app/lock/g.hpp') + '#include "findings/e.hpp"\n',
            'app/lock/g.hpp': including('common/a.hpp') + '#include "app/lock/h.hpp"\n',
        }
        self.assertEqual(run('include-layers', tree), (0, ''))

    def test_each_include_against_the_order_is_named_with_its_line(self):
        cases = [
            ('upwards', 'console/b.cpp', 'findings/e.hpp', 'console may not include findings'),
            ('between peers', 'config/c.cpp', 'console/b.hpp', 'config may not include console'),
            ('a room into its folder', 'app/loop/f.cpp', 'app/program.hpp',
             'app/loop may not include app'),
            ('a room into a higher room', 'app/lock/g.cpp', 'app/loop/f.hpp',
             'app/lock may not include app/loop'),
            ('a room upwards out of its folder', 'app/lock/g.cpp', 'app/x.hpp',
             'app/lock may not include app'),
            ('a folder the map does not draw', 'common/a.cpp', 'extra/x.hpp',
             'extra is not on the map'),
        ]
        for why, source, target, complaint in cases:
            with self.subTest(why):
                code, out = run('include-layers', {source: including(target)})
                self.assertEqual(code, 1)
                self.assertEqual(out, f'src/{source}:4: #include "{target}": {complaint}\n')

    def test_an_include_in_angle_brackets_is_held_to_the_same_order(self):
        code, out = run('include-layers', {
            'console/b.cpp': '#include <sys/timex.h>\n#include <curl/curl.h>\n'
                             '#include<findings/e.hpp>\n',
            'findings/e.hpp': '#pragma once\n#include <console/b.hpp>\n'})
        self.assertEqual((code, out),
                         (1, 'src/console/b.cpp:3: #include <findings/e.hpp>: '
                             'console may not include findings\n'))

    def test_a_file_in_a_folder_the_map_does_not_draw_is_named(self):
        code, out = run('include-layers', {'tools/t.cpp': '#include <vector>\n'})
        self.assertEqual((code, out), (1, 'src/tools/t.cpp: folder tools is not on the map\n'))

    def test_only_the_layers_section_of_the_map_counts(self):
        # The chain under "Names" would let findings sit right above common.
        code, out = run('include-layers', {'common/a.cpp': including('findings/e.hpp')})
        self.assertEqual(code, 1)
        self.assertIn('common may not include findings', out)


class IncludeCyclesTest(unittest.TestCase):
    def test_a_cycle_between_rooms_of_a_folder_is_listed(self):
        tree = {
            'app/loop/f.hpp': including('app/lock/g.hpp'),
            'app/lock/g_posix.cpp': including('app/loop/f.hpp'),
            'app/main.cpp': including('app/loop/f.hpp'),
        }
        self.assertEqual(run('include-cycles', tree),
                         (1, 'app: lock/g -> loop/f -> lock/g\n'))

    def test_a_cycle_through_an_include_in_angle_brackets_is_listed(self):
        tree = {
            'app/loop/f.hpp': '#include <app/lock/g.hpp>\n',
            'app/lock/g.cpp': including('app/loop/f.hpp'),
        }
        self.assertEqual(run('include-cycles', tree),
                         (1, 'app: lock/g -> loop/f -> lock/g\n'))

    def test_a_folder_without_a_cycle_passes(self):
        tree = {'app/loop/f.hpp': including('app/lock/g.hpp'), 'app/lock/g.cpp': '\n'}
        self.assertEqual(run('include-cycles', tree), (0, ''))


if __name__ == '__main__':
    unittest.main()
