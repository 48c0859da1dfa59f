#!/usr/bin/env python3
"""Checks that the project's maps name everything they map.

  scripts/check-maps.py [--build BUILD_DIR]

- The Layout of README.md names every file of the project (files under
  tests/ may be named in the test map instead). A name is in backticks and
  read from the folder of its list item, from a folder named before it in
  the item, or from the project's top: `generator` names src/core/generator.h
  and .cpp under the item of core/, `registry` also registry_linux.cpp and
  registry_win.cpp, and `tst_main_*` every tst_main_ file.
- The comment above the libraries in src/CMakeLists.txt names every unit of
  src/core, src/ui and src/platform.
- The map at the head of tests/CMakeLists.txt names every CTest test of
  either build (Linux and Windows), each by its whole name, and every
  real-display scenario file (test_*.py).
- With --build, every test of that configured build carries a label.

Each miss is said with the file or test, and where to add it; the exit
status is 1 when anything is missing. Needs no build: CTest runs it as
`maps_whole`.
"""

import fnmatch
import json
import os
import re
import subprocess
import sys
from pathlib import PurePosixPath

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Files that no map needs to name: every folder's build list, the maps
# themselves, the editor and git settings, and the fuzzer's seed inputs.
UNMAPPED = ["CMakeLists.txt", "*/CMakeLists.txt", "README.md", ".gitignore", ".clang-format",
            "tests/fuzz/corpus/*"]
PLATFORM_SUFFIXES = ("_linux", "_win")
GLOB_CHARS = set("*?[")


def project_files():
    """The project's files, committed or new (git's ignored ones left out)."""
    try:
        out = subprocess.run(["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard", "-z"],
                             check=True, capture_output=True).stdout.decode()
        files = [f for f in out.split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(ROOT):
            rel = os.path.relpath(folder, ROOT)
            if rel == ".":
                dirs[:] = [d for d in dirs if not d.startswith("build") and (d == ".ci" or not d.startswith("."))]
            files += [os.path.normpath(os.path.join(rel, n)).replace(os.sep, "/") for n in names]
    return sorted(f for f in files if os.path.exists(os.path.join(ROOT, f))
                  and not any(fnmatch.fnmatchcase(f, p) for p in UNMAPPED))


def unit(name):
    """A file's unit: its name before the first dot, without a platform suffix."""
    stem = name.split(".", 1)[0]
    for suffix in PLATFORM_SUFFIXES:
        if stem.endswith(suffix):
            return stem[: -len(suffix)]
    return stem


def names_file(word, folder, path):
    """Whether `word`, read from `folder` ("" for the top), names `path`."""
    target = os.path.normpath(os.path.join(folder, word)).replace(os.sep, "/")
    if GLOB_CHARS & set(word):
        # A glob names files only from a literal start: `*_linux.cpp` would
        # name every platform file and hide a missing unit.
        return word[0] not in GLOB_CHARS and len(PurePosixPath(path).parts) == len(PurePosixPath(target).parts) \
            and fnmatch.fnmatchcase(path, target)
    if path == target:
        return True
    directory, name = os.path.split(path)
    target_dir, target_name = os.path.split(target)
    return directory == target_dir and (unit(name) == target_name or name == target_name + ".in")


def layout_items(readme):
    """The Layout's list items: (their folder chain, their text)."""
    section = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", readme, re.S | re.M)
    if not section:
        sys.exit("check-maps: README.md has no section '## Layout'")
    items = []
    stack = []  # (indent, folder)
    for match in re.finditer(r"^( *)- (.*?)(?=^ *- |\Z)", section.group(1), re.S | re.M):
        indent = len(match.group(1))
        text = match.group(2)
        while stack and stack[-1][0] >= indent:
            stack.pop()
        parent = stack[-1][1] if stack else ""
        first = re.match(r"`([^`]+)`", text)
        folder = parent
        if first and first.group(1).endswith("/"):
            folder = os.path.normpath(os.path.join(parent, first.group(1))).replace(os.sep, "/")
        stack.append((indent, folder))
        items.append((folder, text))
    return items


def layout_misses(files, readme):
    items = layout_items(readme)
    folders = {os.path.dirname(f) for f in files}
    folders |= {"/".join(d.split("/")[:i]) for d in folders for i in range(1, d.count("/") + 1)}
    named = set()
    for folder, text in items:
        contexts = [folder, ""]
        for span in re.findall(r"`([^`]+)`", text):
            for word in re.split(r"[\s,]+", span):
                word = word.strip("()")
                if not word or word.startswith("-") or "=" in word:
                    continue
                if word.endswith("/"):
                    # A folder named in the item: the names after it may be read from there.
                    for base in (folder, ""):
                        candidate = os.path.normpath(os.path.join(base, word)).replace(os.sep, "/")
                        if candidate in folders:
                            contexts.insert(0, candidate)
                            break
                    continue
                for context in contexts:
                    named.update(f for f in files if names_file(word, context, f))
    misses = []
    for f in files:
        if f in named:
            continue
        # The deepest item whose folder holds the file, and the name from there.
        home = max((folder for folder, _ in items if folder and f.startswith(folder + "/")), key=len, default="")
        name = f[len(home) + 1:] if home else f
        where = f"the item of `{home}/`" if home else "a new item for its folder"
        misses.append((f, f"README.md, Layout: {f} is not named; add `{name}` (a unit's files: `{unit(name)}`) to {where}"
                       if f.startswith("src/") else f"README.md, Layout: {f} is not named; add `{name}` to {where}"))
    return misses


def comment_words(text):
    return set(re.findall(r"[A-Za-z0-9_]+", text))


def src_comment_misses(files):
    path = os.path.join(ROOT, "src", "CMakeLists.txt")
    text = open(path, encoding="utf-8").read()
    # The comments above the first library.
    comment = "".join(re.findall(r"^\s*#[^\n]*\n", text.split("add_library(moravelcore", 1)[0], re.M))
    words = comment_words(comment)
    misses = []
    for f in files:
        parts = f.split("/")
        if len(parts) == 3 and parts[0] == "src" and parts[1] in ("core", "ui", "platform"):
            name = unit(parts[2])
            if name not in words and name not in [m[0] for m in misses]:
                misses.append((name, f"src/CMakeLists.txt, the comment above the libraries: the unit {name} "
                                     f"({f}) is not named; add it to the lines of {parts[1]}/"))
    return misses


def cmake_tests():
    """(name, file) of every add_test with a literal name, in every CMakeLists.txt."""
    tests = []
    for folder, dirs, names in os.walk(ROOT):
        rel = os.path.relpath(folder, ROOT)
        if rel == ".":
            dirs[:] = [d for d in dirs if not d.startswith("build") and not d.startswith(".")]
        dirs.sort()
        if "CMakeLists.txt" not in names:
            continue
        f = os.path.normpath(os.path.join(rel, "CMakeLists.txt")).replace(os.sep, "/")
        text = re.sub(r"#[^\n]*", "", open(os.path.join(ROOT, f), encoding="utf-8").read())
        tests += [(name, f) for name in re.findall(r"add_test\s*\(\s*NAME\s+([^\s)]+)", text)]
    return tests


# Test names made in a loop, and what stands for them in the map.
GENERATED = {
    ("tests/CMakeLists.txt", "${name}"): "one test per tests/tst_*.cpp, named after the file",
    ("tests/display/CMakeLists.txt", "display_${scenario}"): "one test per scenario of tests/display/test_*.py",
}


def test_map_misses(files):
    path = os.path.join(ROOT, "tests", "CMakeLists.txt")
    head = re.match(r"(?:#[^\n]*\n)+", open(path, encoding="utf-8").read())
    words = comment_words(head.group(0) if head else "")
    files_in_map = set(re.findall(r"[A-Za-z0-9_./-]+", head.group(0) if head else ""))
    misses = []
    seen = set()
    for name, where in cmake_tests():
        if "${" in name:
            if (where, name) not in GENERATED:
                misses.append((name, f"{where}: the test name {name} is made by the build; name its tests in the "
                                     "map at the head of tests/CMakeLists.txt and say in scripts/check-maps.py "
                                     "(GENERATED) what stands for them"))
            continue
        if name in words or name in seen:
            continue
        seen.add(name)
        misses.append((name, f"tests/CMakeLists.txt, the map at its head: test {name} ({where}) is not named; "
                             "add it to the line of its area"))
    for f in files:
        directory, base = os.path.split(f)
        if directory == "tests" and fnmatch.fnmatchcase(base, "tst_*.cpp"):
            name = unit(base) if not base.endswith("_win.cpp") else base[:-4]
            if name not in words:
                misses.append((f, f"tests/CMakeLists.txt, the map at its head: test {name} ({f}) is not named; "
                                  "add it to the line of its area"))
        elif directory == "tests/display" and fnmatch.fnmatchcase(base, "test_*.py"):
            if base not in files_in_map and f"display/{base}" not in files_in_map:
                misses.append((f, f"tests/CMakeLists.txt, the map at its head: the scenarios of {f} are not "
                                  f"named; add display/{base} to the real-display lines"))
    return misses


def test_map_names(files):
    path = os.path.join(ROOT, "tests", "CMakeLists.txt")
    head = re.match(r"(?:#[^\n]*\n)+", open(path, encoding="utf-8").read())
    text = head.group(0) if head else ""
    tokens = set(re.findall(r"[A-Za-z0-9_./*-]+", text))
    named = set()
    for f in files:
        if not f.startswith("tests/"):
            continue
        rel = f[len("tests/"):]
        base = os.path.basename(f)
        if rel in tokens or (base in tokens and sum(os.path.basename(g) == base for g in files) == 1):
            named.add(f)
        elif base.startswith("tst_") and unit(base) in tokens or rel.startswith("display/test_") and base in tokens:
            named.add(f)
    return named


def label_misses(build):
    try:
        ctest = os.environ.get("MORAVEL_CTEST", "ctest")
        out = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], check=True, capture_output=True,
                             text=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        return [("ctest", f"cannot list the tests of {build}: {error}")]
    data = json.loads(out)
    graph = data.get("backtraceGraph", {})
    misses = []
    for test in data.get("tests", []):
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if properties.get("LABELS"):
            continue
        where = "?"
        node = graph.get("nodes", [])[test["backtrace"]] if "backtrace" in test else None
        if node is not None:
            where = os.path.relpath(graph["files"][node["file"]], ROOT) + (f":{node['line']}" if "line" in node else "")
        misses.append((test["name"], f"{where}: test {test['name']} has no label; give it LABELS (core, windows, "
                                     "display, packaging, by_hand, bench, fuzz, wine) in its set_tests_properties"))
    return misses


def main(argv):
    usage = "usage: scripts/check-maps.py [--build BUILD_DIR]   (with a build folder, its tests' labels too)"
    build = None
    if argv[:1] == ["--build"] and len(argv) == 2:
        build = argv[1]
    elif argv[:1] in (["-h"], ["--help"]):
        print(usage)
        return 0
    elif argv:
        print(usage, file=sys.stderr)
        return 2
    files = project_files()
    readme = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    in_test_map = test_map_names(files)
    misses = [m for m in layout_misses(files, readme) if m[0] not in in_test_map]
    misses += src_comment_misses(files)
    misses += test_map_misses(files)
    if build:
        misses += label_misses(build)
    for _, message in misses:
        print(message)
    if misses:
        print(f"check-maps: {len(misses)} missing from the maps (README.md's Layout, src/CMakeLists.txt's comment, "
              "the test map at the head of tests/CMakeLists.txt, the tests' labels)")
        return 1
    print(f"check-maps: the maps name all {len(files)} files and every test")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
