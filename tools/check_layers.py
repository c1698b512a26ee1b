#!/usr/bin/env python3
"""Checks the include structure of the program's sources.

Each folder under src/ is a layer, from the top down:

    dialogue -> process -> textio -> runtime -> platform

A file may include files of its own layer and of the layers below it, never
one above. A header and its source (foo.h, foo.cc in one folder) count as
one unit, since a file that includes foo.h uses what foo.cc defines; no two
units may depend on each other, directly or around a circle.

    tools/check_layers.py [src-folder]

Prints each offending include and exits with 1, or exits with 0 in silence.
Only quoted includes count: the system's own headers are in no layer.
"""

import os
import re
import sys

# From the top down: a layer may include its own and those after it.
LAYERS = ("dialogue", "process", "textio", "runtime", "platform")
SOURCE_SUFFIXES = (".h", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class Include:
    """One quoted include: where it is written and what it names."""

    def __init__(self, path, line, target):
        self.path = path      # the including file, relative to the root
        self.line = line      # its line number
        self.target = target  # the included file, relative to the root

    def __str__(self):
        return f'{self.path}:{self.line}: #include "{self.target}"'


def layer_of(path):
    first = path.split("/", 1)[0]
    return first if first in LAYERS else None


def unit_of(path):
    return os.path.splitext(path)[0]


def read_includes(root):
    """Every source file under root (relative, with '/') and its includes."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, root).replace(os.sep, "/")
            includes = []
            with open(full, encoding="utf-8", errors="replace") as source:
                for number, text in enumerate(source, start=1):
                    match = INCLUDE.match(text)
                    if match:
                        includes.append(Include(path, number, match.group(1)))
            files[path] = includes
    return files


def layer_faults(files):
    faults = []
    for path in sorted(files):
        layer = layer_of(path)
        if layer is None:
            faults.append(f"{path}: not in a layer (one of {', '.join(LAYERS)})")
            continue
        for include in files[path]:
            if include.target not in files:
                faults.append(f"{include}: no such file under the source root")
                continue
            target_layer = layer_of(include.target)
            if target_layer is None:
                continue  # reported as a file of its own
            if LAYERS.index(target_layer) < LAYERS.index(layer):
                faults.append(f"{include}: {target_layer} is above {layer}")
    return faults


def unit_graph(files):
    """unit -> {unit it depends on: the first include that makes it so}."""
    graph = {}
    for path in sorted(files):
        edges = graph.setdefault(unit_of(path), {})
        for include in files[path]:
            if include.target not in files:
                continue
            target = unit_of(include.target)
            if target != unit_of(path):
                edges.setdefault(target, include)
    return graph


def circles(graph):
    """The strongly connected groups of more than one unit (Tarjan's way,
    without recursion, so that a deep chain cannot overflow the stack)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    groups = []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in graph:
                    continue
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(graph[successor]))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[unit] = min(low[unit], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == unit:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups)


def one_circle(graph, group):
    """The includes of a shortest path through the group from its first unit
    back to it."""
    members = set(group)
    start = group[0]
    previous = {}
    frontier = [start]
    while start not in previous:
        following = []
        for unit in frontier:
            for successor in sorted(graph[unit]):
                if successor in members and successor not in previous:
                    previous[successor] = unit
                    following.append(successor)
        frontier = following
    path = [start]
    while True:
        path.append(previous[path[-1]])
        if path[-1] == start:
            break
    path.reverse()
    return [graph[a][b] for a, b in zip(path, path[1:])]


def circle_faults(files):
    graph = unit_graph(files)
    faults = []
    for group in circles(graph):
        faults.append("a circle: " + ", ".join(group))
        for include in one_circle(graph, group):
            faults.append(f"  {include}")
    return faults


def main(argv):
    if len(argv) > 2:
        print("usage: tools/check_layers.py [src-folder]", file=sys.stderr)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), os.pardir, "src")
    if not os.path.isdir(root):
        print(f"{root}: no such folder", file=sys.stderr)
        return 2
    files = read_includes(root)
    faults = layer_faults(files) + circle_faults(files)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
