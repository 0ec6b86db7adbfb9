"""The layer check on the tree as it is, and on copies of it with one fault planted: each
planted include or link against the order must fail the check, naming the file."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECK = ROOT / "tools" / "check_layers.py"
PORTABLE = ["ui", "battle", "display", "settings", "shell", "CMakeLists.txt"]


def run_check(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True,
                          text=True, check=False)


class Layers(unittest.TestCase):
    def test_the_tree_keeps_its_layers(self):
        result = run_check(ROOT)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)

    def test_a_planted_fault_fails(self):
        # (what, file, line added at its top, or a text replaced, what the report names)
        cases = [
            ("the state reaching up to the shell", "battle/battle_state.h",
             '#include "shell/window_battle.h"', None, "battle/battle_state.h:1"),
            ("the drawing reaching up to the passes", "display/drawing.cpp",
             '#include "battle/battle.h"', None, "display/drawing.cpp:1"),
            ("the passes reaching up to the shell", "battle/battle.cpp",
             '#include "shell/frm_main.h"', None, "battle/battle.cpp:1"),
            ("the settings reaching sideways to the state", "settings/settings.h",
             '#include "battle/battle_state.h"', None, "settings/settings.h:1"),
            ("the canvas reaching up to the pictures", "ui/raster_canvas.cpp",
             '#include "display/pictures.h"', None, "ui/raster_canvas.cpp:1"),
            ("the shell reaching a platform", "shell/monitors.cpp",
             '#include "platform/x11/x11_options.h"', None, "shell/monitors.cpp:1"),
            ("a platform header in the battle", "battle/battle.cpp", "#include <windows.h>",
             None, "<windows.h>"),
            ("a POSIX header in the settings", "settings/settings.cpp", "#include <unistd.h>",
             None, "<unistd.h>"),
            ("the display library linking the shell", "CMakeLists.txt", None,
             ("target_link_libraries(tolvane_display PUBLIC",
              "target_link_libraries(tolvane_display PUBLIC tolvane_shell"),
             "tolvane_display links tolvane_shell"),
        ]
        for what, name, line, replace, named in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                for part in PORTABLE:
                    source = ROOT / part
                    if source.is_dir():
                        shutil.copytree(source, Path(scratch) / part)
                    else:
                        shutil.copy(source, Path(scratch) / part)
                target = Path(scratch) / name
                text = target.read_text()
                if replace:
                    self.assertIn(replace[0], text)
                    text = text.replace(replace[0], replace[1], 1)
                else:
                    text = line + "\n" + text
                target.write_text(text)
                result = run_check(scratch)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(named, result.stdout)


if __name__ == "__main__":
    unittest.main()
