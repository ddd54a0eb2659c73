#!/usr/bin/env python3
"""Lists named constants defined in more than one file.

A constant is a namespace- or class-level `constexpr`/`const` variable whose
name starts with `k` or is in capitals, or an object-like `#define`. A name
defined in two or more files is printed with each file and the value it is
given there, so that a copy can be told from a local of the same name. A
definition whose value holds no literal of its own (it converts or combines
other constants, e.g. a QString made from the engine's char array) refers to
the home rather than copying it, and is left out. With --count only the
number of such names is printed.

Usage: scripts/duplicate_constants.py [--count] [folders...]  (default:
app engine platform)
"""
import os
import re
import sys
from collections import defaultdict

DECL = re.compile(
    r"^\s*(?:static\s+|inline\s+)*(?:constexpr|const)\s+(?:static\s+|inline\s+)*"
    r"[\w:<>,\s\*&]+?\b([A-Za-z_]\w*)\s*(\[[^\]]*\])?\s*(?:=|\{)\s*(.*)$")
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)\s+(\S.*)$")


def is_constant_name(name):
    return (len(name) > 1 and name[0] == "k" and name[1].isupper()) or (
        name.isupper() and len(name) > 2)


def has_literal(value):
    return bool(re.search(r"[\"']|\b\d", value))


def value_of(text):
    text = re.sub(r"//.*", "", text).strip().rstrip(";").strip()
    return re.sub(r"\s+", " ", text)


def scan(folders):
    found = defaultdict(dict)
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                # Braces of namespaces and of extern "C" do not count: what
                # is declared inside them is at file level.
                stack = []
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        stripped = line.strip()
                        code = re.sub(r"//.*", "", line)
                        code = re.sub(r'"(?:\\.|[^"\\])*"', '""', code)
                        code = re.sub(r"'(?:\\.|[^'\\])*'", "''", code)
                        m = DEFINE.match(line)
                        if m and is_constant_name(m.group(1)) and not m.group(1).endswith("_H"):
                            found[m.group(1)].setdefault(path, value_of(m.group(2)))
                        depth = stack.count("b")
                        # Function bodies hold locals, not constants of the file.
                        if depth == 0 or stripped.startswith(("static constexpr", "inline")):
                            m = DECL.match(line)
                            if m and is_constant_name(m.group(1)) and "(" not in line.split("=")[0]:
                                value = value_of(m.group(3))
                                # A value continued on the next lines is taken as a literal.
                                if has_literal(value) or not value.endswith(")"):
                                    found[m.group(1)].setdefault(path, value)
                        opens_namespace = re.match(r'^\s*(namespace\b|extern\s+"C")', line)
                        for ch in code:
                            if ch == "{":
                                stack.append("n" if opens_namespace else "b")
                                opens_namespace = None
                            elif ch == "}" and stack:
                                stack.pop()
    return {n: files for n, files in found.items() if len(files) > 1}


def main(argv):
    count = "--count" in argv
    folders = [a for a in argv if not a.startswith("--")] or ["app", "engine", "platform"]
    dups = scan(folders)
    if count:
        print(len(dups))
        return
    for name in sorted(dups):
        print(name)
        for path, value in sorted(dups[name].items()):
            print(f"    {path}: {value}")


if __name__ == "__main__":
    main(sys.argv[1:])
