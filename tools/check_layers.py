#!/usr/bin/env python3
"""Checks the include structure of the program's sources.

Each folder under src/ is a layer, from the top down:

    dialogue -> process -> textio -> runtime -> platform

A file may include files of its own layer and of the layers below it, never
one above. A header and the sources of its folder that define what it
declares count as one unit, since a file that includes the header uses what
they define: its own source (foo.cc beside foo.h), and any other source of
the folder that defines a function the header declares (one operation of
several, a part of a header that several files define). No two units may
depend on each other, directly or around a circle. A backend's source that
defines what a header of the folder above declares stays out of that
header's unit: the interface at a folder's root is met behind it.

A function counts as declared or defined where a line at column 0 (Google
style does not indent namespaces) names it before its "(": a declaration
when a ";" comes before any "{", a definition the other way round.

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
# Lines at column 0 that begin no function: preprocessor lines, namespaces,
# the ends of blocks, types, aliases, templates (defined in their headers),
# variables declared elsewhere.
NOT_A_FUNCTION = re.compile(r"(#|namespace\b|}|struct\b|class\b|enum\b|union\b"
                            r"|using\b|template\b|typedef\b|static_assert\b"
                            r"|extern\b)")
ATTRIBUTES = re.compile(r"^(\[\[[^\]]*\]\]\s*)+")
FUNCTION_NAME = re.compile(r"([A-Za-z_]\w*)\s*\(")
COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)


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


def stem_of(path):
    return os.path.splitext(path)[0]


def functions(text):
    """(declared, defined): the names of the functions the text declares and
    defines at namespace scope."""
    declared = set()
    defined = set()
    code = COMMENT.sub("", text)
    offset = 0
    for line in code.split("\n"):
        start = offset
        offset += len(line) + 1
        if not line or line[0].isspace() or NOT_A_FUNCTION.match(line):
            continue
        # The statement as far as its first ";" or "{".
        ends = [i for i in (code.find(";", start), code.find("{", start))
                if i >= 0]
        if not ends:
            continue
        end = min(ends)
        head = ATTRIBUTES.sub("", code[start:end])
        match = FUNCTION_NAME.search(head)
        if not match:
            continue
        before = head[:match.start()]
        # A variable with an initialiser, or an operator.
        if "=" in before or re.search(r"\boperator\b", before):
            continue
        if code[end] == ";":
            declared.add(match.group(1))
        else:
            defined.add(match.group(1))
    return declared, defined


def read_includes(root):
    """Every source file under root (relative, with '/') with its includes,
    and the functions each declares and defines."""
    files = {}
    functions_of = {}
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, root).replace(os.sep, "/")
            includes = []
            with open(full, encoding="utf-8", errors="replace") as source:
                text = source.read()
            for number, line in enumerate(text.split("\n"), start=1):
                match = INCLUDE.match(line)
                if match:
                    includes.append(Include(path, number, match.group(1)))
            files[path] = includes
            functions_of[path] = functions(text)
    return files, functions_of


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


def units_of(files, functions_of):
    """path -> the name of its unit. A header and the sources of its folder
    that define one of its functions are one unit; two headers that one
    source defines functions of are one unit too, named by both."""
    group = {}

    def find(stem):
        group.setdefault(stem, stem)
        while group[stem] != stem:
            group[stem] = group[group[stem]]
            stem = group[stem]
        return stem

    for path in sorted(files):
        find(stem_of(path))
        if not path.endswith(".cc"):
            continue
        defined = functions_of[path][1]
        for include in files[path]:
            header = include.target
            if (header.endswith(".h") and header in files
                    and os.path.dirname(header) == os.path.dirname(path)
                    and functions_of[header][0] & defined):
                group[find(stem_of(path))] = find(stem_of(header))
    # A unit is named by its headers, or by its source when it has none.
    members = {}
    for path in files:
        members.setdefault(find(stem_of(path)), set()).add(path)
    names = {}
    for root, paths in members.items():
        headers = sorted(stem_of(p) for p in paths if p.endswith(".h"))
        names[root] = " + ".join(headers) if headers else root
    return {path: names[find(stem_of(path))] for path in files}


def unit_graph(files, units):
    """unit -> {unit it depends on: the first include that makes it so}."""
    graph = {}
    for path in sorted(files):
        unit = units[path]
        edges = graph.setdefault(unit, {})
        for include in files[path]:
            if include.target not in files:
                continue
            target = units[include.target]
            if target != unit:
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


def circle_faults(files, functions_of):
    graph = unit_graph(files, units_of(files, functions_of))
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
    files, functions_of = read_includes(root)
    faults = layer_faults(files) + circle_faults(files, functions_of)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
