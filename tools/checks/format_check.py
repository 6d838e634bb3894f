#!/usr/bin/env python3
"""Fails when a source file is not formatted as the root .clang-format says.

Runs clang-format --dry-run -Werror over every .h and .cpp under src/, tests/, bench/ and tools/.
Exits 77 (the test is skipped) only when no clang-format is installed.

usage: format_check.py [SOURCE_DIR]
"""

import os
import shutil
import subprocess
import sys

TREES = ("src", "tests", "bench", "tools")
SUFFIXES = (".h", ".cpp")
SKIPPED = 77
BATCH = 50


def sources(root):
    found = []
    for tree in TREES:
        for folder, dirs, files in os.walk(os.path.join(root, tree)):
            dirs.sort()
            found += [os.path.relpath(os.path.join(folder, f), root) for f in sorted(files) if f.endswith(SUFFIXES)]
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    # The style file was written for this version; another one may format a few constructs differently.
    program = shutil.which("clang-format-14") or shutil.which("clang-format")
    if program is None:
        print("format_check: clang-format is not installed (scripts/install-deps installs it): skipped")
        return SKIPPED
    if not os.path.isfile(os.path.join(root, ".clang-format")):
        print("format_check: no .clang-format in", root, file=sys.stderr)
        return 2

    files = sources(root)
    differing = []
    for start in range(0, len(files), BATCH):
        batch = files[start:start + BATCH]
        run = subprocess.run([program, "--style=file", "--dry-run", "-Werror", *batch], cwd=root,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode == 0:
            continue
        # The warnings name each file that would change; a file clang-format cannot read is a failure too.
        named = {line.split(":", 1)[0] for line in run.stderr.splitlines() if ":" in line}
        hits = [f for f in batch if f in named]
        differing += hits or batch
        if not hits:
            print(run.stderr, file=sys.stderr)

    for f in differing:
        print("not formatted:", f)
    print(f"format_check: {len(files)} files checked with {program}, {len(differing)} not formatted")
    if differing:
        print("format them with: find src tests bench tools \\( -name '*.h' -o -name '*.cpp' \\) -print0"
              " | xargs -0 clang-format-14 -i --style=file")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
