#!/usr/bin/env python3
"""Fails when a layer links a layer above it, or a file includes a header of a library it does not link.

The order of the layers is the list `tarnvale_layers` in the top-level CMakeLists.txt, lowest first: a
layer's LIBS may name only layers before it. Within that order the allowed includes come from the CMake
links alone: the LIBS of each tarnvale_add_layer() and tarnvale_add_test() call and the
target_link_libraries() of the other targets, followed transitively. Every quoted include under src/,
tools/, bench/ and tests/ is resolved to the library that owns the header (one that lists it among its
sources, or else the nearest folder above it whose CMakeLists.txt defines a library) and must be one the
including file's targets reach. A test's own headers that no library owns (tests/shell/shell_test_env.h)
are followed from every test that includes them, with that test's links.

usage: layer_includes.py [SOURCE_DIR]
"""

import os
import re
import sys

CHECKED_TREES = ("src", "tools", "bench", "tests")
# Searched in this order after the including file's own folder, as the compile commands do.
INCLUDE_ROOTS = ("tests", "src", "tools")
# Data, not code.
SKIPPED_FOLDERS = (os.path.join("tests", "fixtures"),)
SOURCE_SUFFIXES = (".h", ".cpp")
# Words of a link list that name no target.
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LIBS", "STATIC", "SHARED",
                 "OBJECT"}
TEST_FLAGS = {"GUI", "PROGRAM", "SAMPLE_DATA"}
TEST_KEYWORDS = {"SOURCES", "LIBS", "TIMEOUT", "RUNNER"}
# What tarnvale_add_test() links into every test besides its LIBS, and into every test of the shell.
TEST_SUPPORT = "tv_testsupport"
TEST_UPDATE_KEY = "tv_test_update_key"

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
COMMAND = re.compile(r"\b(tarnvale_add_layer|tarnvale_add_test|tarnvale_add_fuzz|add_library|add_executable"
                     r"|target_link_libraries)\s*\(([^()]*)\)", re.IGNORECASE)
LAYER_LIST = re.compile(r"\b(?:set|list\s*\(\s*APPEND)\s*\(?\s*tarnvale_layers\b([^()]*)\)", re.IGNORECASE)


class Target:
    def __init__(self, name, folder, library):
        self.name = name
        self.folder = folder
        self.library = library
        self.layer = False  # a layer compiles every file below its folder
        self.links = set()
        self.sources = set()  # repository paths its call lists


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def skipped(rel):
    return any(rel == s or rel.startswith(s + os.sep) for s in SKIPPED_FOLDERS)


def words_after(words, keyword, stops):
    out = []
    if keyword in words:
        for w in words[words.index(keyword) + 1:]:
            if w in stops:
                break
            out.append(w)
    return out


def read_cmake(root):
    """Returns ({name: Target}, {folder: target names}, [layer folders in order], {layer folder: library})."""
    targets = {}
    by_folder = {}
    layer_of = {}

    def define(name, rel, library):
        target = targets.setdefault(name, Target(name, rel, library))
        by_folder.setdefault(rel, set()).add(name)
        return target

    for tree in CHECKED_TREES:
        for folder, _, files in os.walk(os.path.join(root, tree)):
            rel = os.path.relpath(folder, root)
            if "CMakeLists.txt" not in files or skipped(rel):
                continue
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = strip_cmake_comments(f.read())
            for command, args in COMMAND.findall(text):
                words = args.split()
                if not words or words[0].startswith("$"):
                    continue
                command = command.lower()
                name = words[0]
                listed = {os.path.normpath(os.path.join(rel, w)) for w in words[1:]
                          if w.endswith(SOURCE_SUFFIXES) and not w.startswith("$")}
                if command == "tarnvale_add_layer":
                    target = define(name, rel, True)
                    target.layer = True
                    target.links |= {w for w in words_after(words, "LIBS", set()) if w not in LINK_KEYWORDS}
                    layer_of[rel] = name
                elif command == "tarnvale_add_test":
                    target = define(name, rel, False)
                    target.sources |= {os.path.normpath(os.path.join(rel, w))
                                       for w in words_after(words, "SOURCES", TEST_KEYWORDS | TEST_FLAGS)}
                    target.links |= set(words_after(words, "LIBS", TEST_KEYWORDS | TEST_FLAGS)) | {TEST_SUPPORT}
                    if "tv_shell" in target.links:
                        target.links.add(TEST_UPDATE_KEY)
                elif command == "tarnvale_add_fuzz":
                    target = define("fuzz_" + name, rel, False)
                    target.sources.add(os.path.normpath(os.path.join(rel, name + ".cpp")))
                    target.links |= set(words_after(words, "LIBS", set()))
                elif command in ("add_library", "add_executable"):
                    target = define(name, rel, command == "add_library")
                    target.sources |= listed
                elif command == "target_link_libraries":
                    target = targets.get(name) or define(name, rel, False)
                    target.links |= {w for w in words[1:] if w not in LINK_KEYWORDS and not w.startswith("$")}

    order = []
    top = os.path.join(root, "CMakeLists.txt")
    if os.path.isfile(top):
        with open(top, encoding="utf-8") as f:
            for match in LAYER_LIST.finditer(strip_cmake_comments(f.read())):
                order += [os.path.join("src", w) for w in match.group(1).split() if not w.startswith("$")]
    return targets, by_folder, order, layer_of


def reach(names, targets):
    seen = set()
    todo = list(names)
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        if t in targets:
            todo.extend(targets[t].links)
    return seen


def owners(rel, targets, by_folder, want_library):
    """The targets a file belongs to: those that list it, or else those of the nearest folder above it
    that defines any. As the owner of a header (`want_library`): the libraries that list it, or else
    the layer whose folder holds it; a header no library compiles (a test's or a benchmark's own, a
    header-only helper) has none, and is checked from each file that includes it."""
    listed = {t.name for t in targets.values() if rel in t.sources and (t.library or not want_library)}
    if listed:
        return listed
    folder = os.path.dirname(rel)
    while folder:
        names = by_folder.get(folder)
        if names:
            return {n for n in names if targets[n].layer} if want_library else set(names)
        folder = os.path.dirname(folder)
    return set()


def resolve(root, including, name):
    """The repository path an include names: beside the file, then the include roots."""
    candidates = [os.path.normpath(os.path.join(os.path.dirname(including), name))]
    candidates += [os.path.normpath(os.path.join(r, name)) for r in INCLUDE_ROOTS]
    for c in candidates:
        if not c.startswith("..") and os.path.isfile(os.path.join(root, c)):
            return c
    return None


def check_links(targets, order, layer_of):
    faults = []
    rank = {layer_of[folder]: i for i, folder in enumerate(order) if folder in layer_of}
    for folder, name in sorted(layer_of.items()):
        if name not in rank:
            faults.append(f"{folder}/CMakeLists.txt: {name} is not in the layer order (tarnvale_layers)")
            continue
        for link in sorted(targets[name].links):
            if link not in targets:
                continue  # a library from outside the project
            if link not in rank or rank[link] >= rank[name]:
                faults.append(f"{folder}/CMakeLists.txt: {name} links {link}, which is not a layer below it")
    return faults


def check_includes(root, targets, by_folder):
    faults = []
    checked = 0
    texts = {}

    def text_of(rel):
        if rel not in texts:
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                texts[rel] = f.read()
        return texts[rel]

    for tree in CHECKED_TREES:
        for folder, _, files in os.walk(os.path.join(root, tree)):
            if skipped(os.path.relpath(folder, root)):
                continue
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(folder, file_name), root)
                own = owners(rel, targets, by_folder, False)
                if not own or (file_name.endswith(".h") and not owners(rel, targets, by_folder, True)):
                    continue  # a header no library compiles: checked from the files that include it
                allowed = reach(own, targets)
                own_text = "/".join(sorted(own))
                # The file's includes, and those of the test headers it reaches (each once).
                todo, seen = [rel], {rel}
                while todo:
                    current = todo.pop()
                    text = text_of(current)
                    for match in INCLUDE.finditer(text):
                        target = resolve(root, current, match.group(1))
                        if target is None:
                            continue
                        checked += 1
                        header_owners = owners(target, targets, by_folder, True)
                        if not header_owners:
                            if target not in seen:
                                seen.add(target)
                                todo.append(target)
                            continue
                        if header_owners & own or header_owners & allowed:
                            continue
                        line = text.count("\n", 0, match.start()) + 1
                        where = f"{current}:{line}" if current == rel else f"{rel}, through {current}:{line}"
                        faults.append(f"{where}: includes \"{match.group(1)}\" of "
                                      f"{'/'.join(sorted(header_owners))}, which {own_text} does not link")
    return faults, checked


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    targets, by_folder, order, layer_of = read_cmake(root)
    if not layer_of:
        print("layer_includes: no tarnvale_add_layer() found under", root, file=sys.stderr)
        return 2
    faults = check_links(targets, order, layer_of)
    include_faults, checked = check_includes(root, targets, by_folder)
    faults += include_faults
    for fault in faults:
        print(fault)
    print(f"layer_includes: {len(layer_of)} layers and {checked} includes checked, {len(faults)} against the links")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
