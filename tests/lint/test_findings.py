"""scripts/lint's checks against their lists: the include layers and the findings baselines."""
import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "lint.d"))

import findings  # noqa: E402


def quiet(fn, *args):
    """fn's result and what it printed."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        ok = fn(*args)
    return ok, out.getvalue()


class LintListsTest(unittest.TestCase):
    def tree(self, files, listed):
        root = tempfile.mkdtemp()
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        layers = os.path.join(root, "layers.txt")
        with open(layers, "w") as f:
            f.write("# rooms, bottom first\norder: low high\n")
            f.writelines(line + "\n" for line in listed)
        return root, layers

    def test_includes_against_the_order(self):
        base = {"engine/core/log.hpp": "", "game/low/a.hpp": '#include "engine/core/log.hpp"\n',
                "game/high/b.cpp": '#include "game/low/a.hpp"\n#include <game/high/c.hpp>\n',
                "game/high/c.hpp": ""}
        up = '#include "game/high/c.hpp"\n'
        listed = "game/low/a.cpp -> game/high/c.hpp"
        cases = [
            ("downward and own room only", {}, [], True, ""),
            ("a new upward include", {"game/low/a.cpp": up}, [], False,
             "new: game/low/a.cpp -> game/high/c.hpp"),
            ("a listed upward include", {"game/low/a.cpp": up}, [listed], True, ""),
            ("a listed one that has gone", {}, [listed], False, "gone (remove it from"),
            ("engine includes game", {"engine/core/log.cpp": '#include "game/low/a.hpp"\n'}, [],
             False, "engine/ includes game/: engine/core/log.cpp -> game/low/a.hpp"),
            ("a room outside the order", {"game/new/d.cpp": ""}, [], False,
             "not in the order in"),
        ]
        for name, extra, listed, passes, said in cases:
            with self.subTest(name):
                root, layers = self.tree({**base, **extra}, listed)
                ok, out = quiet(findings.layers, root, layers)
                self.assertEqual(ok, passes, out)
                self.assertIn(said, out)

    def test_baseline_is_a_multiset_and_only_new_findings_fail(self):
        x = "a.cpp\tconstVariable\tVariable 'x'\n"
        y = "b.cpp\tshadowFunction\tLocal 'y'\n"
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("# header\n" + x + x + y)
        script = os.path.join(HERE, "..", "..", "scripts", "lint.d", "findings.py")
        cases = [
            ("as listed", x + x + y, 0),
            ("one fixed", x, 0),
            ("a third of a listed kind", x * 3, 1),
            ("a new one", "c.cpp\tnullPointer\tNull pointer\n", 1),
        ]
        for name, found, rc in cases:
            with self.subTest(name):
                run = subprocess.run([sys.executable, script, "baseline", "t", f.name], input=found,
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, rc, run.stdout)
        os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
