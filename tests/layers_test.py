#!/usr/bin/env python3
"""Checks every project include against the layer table in README.md.

The table under "Where things are" lists the folders in layer order: a file may include files of
its own folder and of the folders listed above it. tests/ and bench/ may include everything. A
source file in a folder the table does not list is an error too, so a new folder cannot slip by.
Inside a folder the includes run one way too: taking a header and the source files of its name as
one unit (run.h, run.cpp), no unit reaches itself again through the units it includes.

Usage: layers_test.py SOURCE_DIR
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".rc", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
UNRESTRICTED = ("tests/", "bench/")
RULE = "Each folder is a layer and includes only the layers listed above it."


def read_layers(readme_path):
    """The table's folders in order ("platform/", "ui/console/", ...)."""
    with open(readme_path, encoding="utf-8") as readme:
        lines = readme.read().splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if RULE in line)
    except StopIteration:
        sys.exit(f"README.md: the line {RULE!r} is missing")
    layers = []
    for line in lines[start + 1 :]:
        if layers and not line.startswith("|"):
            break  # the table has ended
        cell = re.match(r"^\|\s*`([^`]+)`\s*\|", line)
        if cell:
            layers.append(cell.group(1).rstrip("/") + "/")
    if len(layers) < 3:
        sys.exit(f"README.md: no layer table after {RULE!r}")
    return layers


def layer_of(path, layers):
    """The table folder holding `path` (relative, with "/"): the longest that matches, or None."""
    matches = [layer for layer in layers if path.startswith(layer)]
    return max(matches, key=len) if matches else None


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        if relative == ".":
            subfolders[:] = [d for d in subfolders if d != "build" and not d.startswith(".")]
            continue
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                yield f"{relative}/{name}"


def included_path(root, source, include):
    """The project path an include names (beside the file first, then from the top), or None."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), include)).replace(os.sep, "/")
    if os.path.exists(os.path.join(root, beside)):
        return beside
    top = os.path.normpath(include).replace(os.sep, "/")
    first = top.split("/")[0]
    if "/" in top and os.path.isdir(os.path.join(root, first)):
        return top  # a project folder, even if the file is not there (yet)
    return None  # a generated or system header


def unit_of(path):
    """A header and its source files as one unit: "sync/run.h" and "sync/run.cpp" give "sync/run"."""
    return os.path.splitext(path)[0]


def cycles_within_folders(graph):
    """Each cycle of units inside one folder, as "a -> b -> a", found by a depth-first walk."""
    cycles, state, path = [], {}, []

    def visit(unit):
        state[unit] = "open"
        path.append(unit)
        for other in sorted(graph.get(unit, ())):
            if state.get(other) == "open":
                cycles.append(" -> ".join(path[path.index(other) :] + [other]))
            elif other not in state:
                visit(other)
        path.pop()
        state[unit] = "done"

    for unit in sorted(graph):
        if unit not in state:
            visit(unit)
    return cycles


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    layers = read_layers(os.path.join(root, "README.md"))
    rank = {layer: index for index, layer in enumerate(layers)}
    errors = []
    checked = 0
    units = {}  # unit -> the units of its own folder it includes
    for source in sorted(source_files(root)):
        own = layer_of(source, layers)
        if own is None:
            errors.append(f"{source}: its folder is not in README.md's layer table")
            continue
        if own in UNRESTRICTED:
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            includes = INCLUDE.findall(text.read())
        for include in includes:
            target = included_path(root, source, include)
            if target is None:
                continue
            checked += 1
            other = layer_of(target, layers)
            if other is None:
                errors.append(f'{source}: includes "{include}", which is in no layer of the table')
            elif other != own and rank[other] > rank[own]:
                errors.append(f'{source}: includes "{include}" of {other}, listed below its own {own}')
            elif os.path.dirname(target) == os.path.dirname(source) and unit_of(target) != unit_of(source):
                units.setdefault(unit_of(source), set()).add(unit_of(target))
    for cycle in cycles_within_folders(units):
        errors.append(f"includes run back up inside a folder: {cycle}")
    if checked == 0:
        errors.append("no project include found: is SOURCE_DIR the project's top folder?")
    for error in errors:
        print(error)
    print(f"{checked} includes checked against {len(layers)} layers: {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
