#!/usr/bin/env python3
"""The layer check against a tiny tree of its own: each row breaks one rule of a clean tree."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layer_includes.py")

# Two layers in line (low <- high) and one beside high (low <- side), a test of each of the first
# two, and a header-only test helper.
CLEAN = {
    "CMakeLists.txt": "set(tarnvale_layers low high)\nlist(APPEND tarnvale_layers side)\n",
    "src/low/CMakeLists.txt": "tarnvale_add_layer(tv_low LIBS Qt5::Core)\n",
    "src/low/low.h": "#pragma once\n",
    "src/low/low.cpp": '#include "low/low.h"\n',
    "src/high/CMakeLists.txt": "tarnvale_add_layer(tv_high LIBS tv_low)\n",
    "src/high/high.h": '#pragma once\n#include "low/low.h"\n',
    "src/high/high.cpp": '#include "high/high.h"\n',
    "src/side/CMakeLists.txt": "tarnvale_add_layer(tv_side LIBS tv_low)\n",
    "src/side/side.h": '#pragma once\n#include "low/low.h"\n',
    "tests/support/CMakeLists.txt": "add_library(tv_testsupport INTERFACE)\n",
    "tests/support/helper.h": '#pragma once\n#include "low/low.h"\n',
    "tests/low/CMakeLists.txt": "tarnvale_add_test(tst_low SOURCES tst_low.cpp LIBS tv_low)\n",
    "tests/low/tst_low.cpp": '#include "low/low.h"\n#include "support/helper.h"\n',
    "tests/high/CMakeLists.txt": "tarnvale_add_test(tst_high SOURCES tst_high.cpp LIBS tv_high GUI)\n",
    "tests/high/tst_high.cpp": '#include "high/high.h"\n#include "support/helper.h"\n',
}

# name: (files changed or added, what the check must say; None: it must pass)
ROWS = {
    "clean tree": ({}, None),
    "upward include in src": (
        {"src/low/low.cpp": '#include "low/low.h"\n#include "high/high.h"\n'},
        'src/low/low.cpp:2: includes "high/high.h" of tv_high, which tv_low does not link'),
    "upward include in a layer's header": (
        {"src/low/low.h": '#pragma once\n#include "high/high.h"\n'},
        'src/low/low.h:2: includes "high/high.h" of tv_high, which tv_low does not link'),
    "sideways include": (
        {"src/side/side.h": '#pragma once\n#include "high/high.h"\n'},
        'src/side/side.h:2: includes "high/high.h" of tv_high, which tv_side does not link'),
    "upward include in a test": (
        {"tests/low/tst_low.cpp": '#include "low/low.h"\n#include "high/high.h"\n'},
        'tests/low/tst_low.cpp:2: includes "high/high.h" of tv_high, which tst_low does not link'),
    "upward include through a test's own header": (
        {"tests/low/own.h": '#pragma once\n#include "high/high.h"\n',
         "tests/low/tst_low.cpp": '#include "own.h"\n'},
        'tests/low/tst_low.cpp, through tests/low/own.h:2: includes "high/high.h" of tv_high'),
    "upward include through a shared test helper": (
        {"tests/support/helper.h": '#pragma once\n#include "high/high.h"\n'},
        'tests/low/tst_low.cpp, through tests/support/helper.h:2: includes "high/high.h" of tv_high'),
    "upward link": (
        {"src/low/CMakeLists.txt": "tarnvale_add_layer(tv_low LIBS Qt5::Core tv_high)\n"},
        "src/low/CMakeLists.txt: tv_low links tv_high, which is not a layer below it"),
    "upward link that lets an upward include through": (
        {"src/low/CMakeLists.txt": "tarnvale_add_layer(tv_low LIBS tv_high)\n",
         "src/low/low.cpp": '#include "high/high.h"\n'},
        "src/low/CMakeLists.txt: tv_low links tv_high, which is not a layer below it"),
    "sideways link": (
        {"src/side/CMakeLists.txt": "tarnvale_add_layer(tv_side LIBS tv_low tv_high)\n",
         "CMakeLists.txt": "set(tarnvale_layers low side high)\n"},
        "src/side/CMakeLists.txt: tv_side links tv_high, which is not a layer below it"),
    "a layer outside the order": (
        {"src/extra/CMakeLists.txt": "tarnvale_add_layer(tv_extra LIBS tv_low)\n"},
        "src/extra/CMakeLists.txt: tv_extra is not in the layer order (tarnvale_layers)"),
}


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr


class LayerCheck(unittest.TestCase):
    def test_rows(self):
        for name, (changes, expected) in ROWS.items():
            with self.subTest(name):
                code, output = run_check({**CLEAN, **changes})
                if expected is None:
                    self.assertEqual(code, 0, output)
                    self.assertIn("0 against the links", output)
                else:
                    self.assertEqual(code, 1, output)
                    self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
