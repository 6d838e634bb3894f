#!/usr/bin/env python3
"""Fails when a source file includes a header of a library its own folder does not link.

The allowed direction comes from the CMake links alone: the LIBS of each tarnvale_add_layer() call and
the target_link_libraries() of the tools' and the program's targets, followed transitively; a folder
that builds several targets (a tool and its library, the program) may use what any of them links. Every
quoted include under src/, tools/ and bench/ is resolved to the folder that owns the header (the
nearest folder above it with a CMakeLists.txt that defines a library) and must be that folder itself
or one the including folder reaches through its links.

usage: layer_includes.py [SOURCE_DIR]
"""

import os
import re
import sys

CHECKED_TREES = ("src", "tools", "bench")
INCLUDE_ROOTS = ("src", "tools")
SOURCE_SUFFIXES = (".h", ".cpp")
# A scope keyword or a generator expression in a link list names no target.
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LIBS"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
COMMAND = re.compile(r"\b(tarnvale_add_layer|add_library|add_executable|target_link_libraries)\s*\(([^()]*)\)",
                     re.IGNORECASE)


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_cmake(root):
    """Returns ({folder: targets defined there}, {target: linked names}, libraries)."""
    defined = {}
    links = {}
    libraries = set()
    for tree in CHECKED_TREES:
        for folder, _, files in os.walk(os.path.join(root, tree)):
            if "CMakeLists.txt" not in files:
                continue
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = strip_cmake_comments(f.read())
            rel = os.path.relpath(folder, root)
            for command, args in COMMAND.findall(text):
                words = args.split()
                if not words:
                    continue
                command = command.lower()
                name = words[0]
                if command in ("tarnvale_add_layer", "add_library", "add_executable"):
                    defined.setdefault(rel, set()).add(name)
                    links.setdefault(name, set())
                    if command != "add_executable":
                        libraries.add(name)
                if command == "tarnvale_add_layer" and "LIBS" in words:
                    links[name].update(w for w in words[words.index("LIBS") + 1:] if w not in LINK_KEYWORDS)
                elif command == "target_link_libraries":
                    links.setdefault(name, set()).update(
                        w for w in words[1:] if w not in LINK_KEYWORDS and not w.startswith("$"))
    return defined, links, libraries


def reach(target, links):
    seen = set()
    todo = [target]
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        todo.extend(links.get(t, ()))
    return seen


def owner_folder(rel_path, defined, want_library, libraries):
    """The nearest folder at or above rel_path whose CMakeLists.txt defines a (library) target."""
    folder = os.path.dirname(rel_path)
    while folder:
        targets = defined.get(folder, set())
        if targets and (not want_library or targets & libraries):
            return folder
        folder = os.path.dirname(folder)
    return None


def resolve(root, including, name, defined, libraries):
    """The repository path an include names, searched as the compiler does: beside the file, then the
    roots. A header that does not exist (yet) still belongs to the library folder its path names."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    in_roots = [os.path.normpath(os.path.join(r, name)) for r in INCLUDE_ROOTS]
    for c in [beside] + in_roots:
        if not c.startswith("..") and os.path.isfile(os.path.join(root, c)):
            return c
    for c in in_roots:
        if owner_folder(c, defined, True, libraries):
            return c
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    defined, links, libraries = read_cmake(root)
    if not any(d.startswith("src" + os.sep) for d in defined):
        print("layer_includes: no tarnvale_add_layer() found under", root, file=sys.stderr)
        return 2

    allowed_cache = {}
    faults = []
    checked = 0
    for tree in CHECKED_TREES:
        for folder, _, files in os.walk(os.path.join(root, tree)):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(folder, file_name), root)
                own = owner_folder(rel, defined, False, libraries)
                if own is None:
                    continue
                own_targets = frozenset(defined[own])
                if own_targets not in allowed_cache:
                    reached = set()
                    for t in own_targets:
                        reached |= reach(t, links)
                    allowed_cache[own_targets] = reached
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    target = resolve(root, rel, match.group(1), defined, libraries)
                    if target is None:
                        continue
                    checked += 1
                    header_owner = owner_folder(target, defined, True, libraries)
                    if header_owner is None or header_owner == own:
                        continue
                    header_targets = defined[header_owner] & libraries
                    if header_targets & allowed_cache[own_targets]:
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{rel}:{line}: includes \"{match.group(1)}\" of {'/'.join(sorted(header_targets))}"
                                  f", which {'/'.join(sorted(own_targets))} in {own}/ does not link")
    for fault in faults:
        print(fault)
    print(f"layer_includes: {checked} includes checked, {len(faults)} against the links")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
