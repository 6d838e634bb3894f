#!/usr/bin/env python3
"""Counts the tv:: functions that nothing calls, from the object files of a finished build.

A function counts as called when any object file of the build (the layers, the program, the tools,
the tests, the benchmarks) holds a relocation against its symbol outside debug and unwind data: a
call, an address taken for a connect or a callback, an entry of a vtable. The code moc writes for
each class (qt_static_metacall) is not a caller: a slot or signal that only the meta-object tables
reach is counted, unless a SIGNAL()/SLOT() text or an invokeMethod() name in the sources names it.

Counted are the functions defined out of line (in a .cpp). Not seen: inline functions of headers that
no file uses (the compiler emits none), and functions that only other uncalled functions call (count
again after a removal). Every virtual function is in a vtable and so counts as called. A test or
benchmark source the build made no object of (the benchmarks in a sanitized build) is read as text:
a function whose name it contains counts as called by a test.

usage: dead_functions.py BUILD_DIR [--list] [--source-dir DIR]
  prints the count of functions nothing calls, and of those only tests and benchmarks call;
  --list prints each, demangled, with the file that defines it.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

NOT_CALLS = (".rela.debug", ".rela.eh_frame", ".rela.gcc_except_table", ".rela.note")
# What moc writes for every class; reached through the meta-object system only.
MOC_MEMBERS = re.compile(r"::(qt_metacall|qt_metacast|qt_static_metacall|metaObject|staticMetaObject|tr|trUtf8)\(")
NAMED_IN_TEXT = re.compile(r"\b(?:SIGNAL|SLOT)\s*\(\s*(\w+)\s*\(|invokeMethod\s*\([^,()]*,\s*\"(\w+)\"")


def objects(build):
    for folder, dirs, files in os.walk(build):
        # CMake's own probes and the fuzz build are no part of the program.
        dirs[:] = [d for d in dirs if d not in ("CMakeTmp", "CompilerIdCXX", "fuzz")]
        for f in files:
            if f.endswith(".o"):
                yield os.path.join(folder, f)


def read_object(path):
    defined = {}
    out = subprocess.run(["nm", "--defined-only", "-P", path], capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        # Functions written out of line; inline ones (W) are emitted only where something uses them.
        if len(parts) >= 2 and parts[1] == "T":
            defined[parts[0]] = path
    moc = "_autogen" + os.sep in path or path.endswith(".moc.o")
    referenced = set()
    section = ""
    out = subprocess.run(["readelf", "-rW", path], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Relocation section"):
            section = line.split("'")[1]
            continue
        if section.startswith(NOT_CALLS) or (moc and section.startswith(".rela.text")):
            continue
        parts = line.split()
        # Offset Info Type Symbol's-value Symbol's-name + addend
        if len(parts) >= 5 and parts[2].startswith("R_"):
            name = parts[4]
            referenced.add(name)
    return path, defined, referenced


def demangle(names):
    names = list(names)
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out))


def named_in_sources(source_dir):
    names = set()
    for tree in ("src", "tests", "tools", "bench"):
        for folder, _, files in os.walk(os.path.join(source_dir, tree)):
            for f in files:
                if f.endswith((".h", ".cpp")):
                    with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as text:
                        for m in NAMED_IN_TEXT.finditer(text.read()):
                            names.add(m.group(1) or m.group(2))
    return names


def unbuilt_test_words(source_dir, build, paths):
    """Identifiers of the test and benchmark sources this build has no object file of (the benchmarks
    in a sanitized build, say): what they name counts as called by a test, not as called by nothing."""
    built = {re.sub(r"CMakeFiles/[^/]+\.dir/", "", os.path.relpath(p, build)).removesuffix(".o") for p in paths}
    words = set()
    unbuilt = 0
    for tree in ("tests", "bench"):
        for folder, _, files in os.walk(os.path.join(source_dir, tree)):
            for f in files:
                rel = os.path.relpath(os.path.join(folder, f), source_dir)
                if f.endswith(".cpp") and rel not in built:
                    unbuilt += 1
                    with open(os.path.join(source_dir, rel), encoding="utf-8", errors="replace") as text:
                        words.update(re.findall(r"\w+", text.read()))
    return words, unbuilt


def unqualified_name(demangled):
    """"tv::A::set_x[abi:cxx11](int) const" -> "set_x"."""
    return re.sub(r"\[abi:\w+\]", "", demangled.split("(", 1)[0]).rsplit("::", 1)[-1]


def is_test_object(build, path):
    top = os.path.relpath(path, build).split(os.sep)[0]
    return top in ("tests", "bench")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--source-dir", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    paths = list(objects(build))
    if not paths:
        print("dead_functions: no object files under", build, file=sys.stderr)
        return 2
    defined = {}
    called_by_program = set()
    called_by_tests = set()
    jobs = int(os.environ.get("TARNVALE_JOBS", "3"))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for path, defs, refs in pool.map(read_object, paths):
            # Test and benchmark code defines no tv:: functions of the program.
            if not is_test_object(build, path):
                for name, where in defs.items():
                    defined.setdefault(name, where)
            (called_by_tests if is_test_object(build, path) else called_by_program).update(refs)

    names = demangle(defined)
    source_dir = os.path.abspath(args.source_dir)
    by_text = named_in_sources(source_dir)
    unbuilt_words, unbuilt = unbuilt_test_words(source_dir, build, paths)

    def counted(mangled):
        text = names[mangled]
        if not text.startswith("tv::") or MOC_MEMBERS.search(text):
            return False
        return unqualified_name(text) not in by_text

    # One entry per function: the variants of a constructor or destructor (C1/C2, D0/D1/D2) demangle alike.
    groups = {}
    for mangled in defined:
        if counted(mangled):
            groups.setdefault(names[mangled], []).append(mangled)
    dead = {}
    tests_only = {}
    for text, symbols in groups.items():
        if any(m in called_by_program for m in symbols):
            continue
        by_tests = any(m in called_by_tests for m in symbols) or unqualified_name(text) in unbuilt_words
        table = tests_only if by_tests else dead
        table[text] = defined[symbols[0]]

    def where(obj):
        rel = os.path.relpath(obj, build)
        return re.sub(r"CMakeFiles/[^/]+\.dir/", "", rel).removesuffix(".o")

    if args.list:
        for title, table in (("called by nothing", dead), ("called only by tests or benchmarks", tests_only)):
            print(f"== {title}: {len(table)}")
            for name in sorted(table):
                print(f"{name}    [{where(table[name])}]")
    print(f"dead_functions: {len(dead)} tv:: functions called by nothing; "
          f"{len(tests_only)} more called only by tests or benchmarks ({len(paths)} object files; "
          f"{unbuilt} test and benchmark sources without one, read as text)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
