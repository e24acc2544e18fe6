#!/usr/bin/env python3
"""Lists the file-local functions that two sources of one unity batch both define, and fails
when there is one.

A unity build compiles several sources as one. A helper that two of them keep to themselves
(in an anonymous namespace, or `static`) then meets the other's: with the same parameters the
compiler refuses the second, but with other parameters the two become overloads, and a call
may silently take the other file's helper. This check reads the batches the build made
(<build>/**/Unity/unity_*.cxx) and names every such pair, so that one of the helpers is renamed.

Usage: scripts/check-unity-names.py <build folder>
A build configured without unity batches has none, and passes.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^#include\s+"([^"]+)"', re.M)
IDENT = re.compile(r'[A-Za-z_]\w*')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'alignof', 'static_assert',
            'catch', 'operator', 'requires', 'noexcept', 'alignas', 'throw', 'new', 'delete'}


def strip(text):
    """The text without comments, string and character literals or preprocessor lines."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == '#':
            # A preprocessor line, with its continuations.
            while i < n and not (text[i] == '\n' and text[i - 1] != '\\'):
                i += 1
            continue
        if c in ' \t':
            out.append(c)
            i += 1
            continue
        line_start = c == '\n'
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if text.startswith('/*', i):
            end = text.find('*/', i + 2)
            i = n if end < 0 else end + 2
            out.append(' ')
            continue
        if c == 'R' and text.startswith('R"', i):
            delim_end = text.find('(', i + 2)
            delim = text[i + 2:delim_end]
            end = text.find(')' + delim + '"', delim_end)
            i = n if end < 0 else end + len(delim) + 2
            out.append(' 0 ')
            continue
        if c in '"\'':
            # A digit separator (1'000) is no literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            out.append(' 0 ')
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def local_functions(text):
    """(scope, name) of every function a source defines in an anonymous namespace or as a
    `static` function at namespace scope; scope is the enclosing named namespaces."""
    code = strip(text)
    found = set()
    # Each open brace is a namespace (named or anonymous), or something else (a class, a
    # function body, an initialiser), whose inside is skipped.
    stack = []  # entries: ('ns', name) or ('other', None)
    statement_start = 0
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if c == '{':
            head = code[statement_start:i]
            ns = re.search(r'\bnamespace\s*([\w:]*)\s*$', head)
            in_namespace_scope = all(kind == 'ns' for kind, _ in stack)
            if ns:
                stack.append(('ns', ns.group(1)))
            else:
                if in_namespace_scope:
                    name = function_name(head)
                    anonymous = any(kind == 'ns' and not name_ for kind, name_ in stack)
                    if name and (anonymous or re.search(r'(^|\s)static\s', ' ' + head)):
                        scope = '::'.join(name_ for kind, name_ in stack if name_)
                        found.add((scope, name))
                stack.append(('other', None))
            statement_start = i + 1
        elif c == '}':
            if stack:
                stack.pop()
            statement_start = i + 1
        elif c == ';':
            statement_start = i + 1
        i += 1
    return found


def function_name(head):
    """The name of the function a definition's head declares, or None for anything else (a
    class, an enum, a variable's initialiser, a lambda)."""
    head = head.strip()
    if re.match(r'^(template\s*<.*>\s*)?(class|struct|union|enum)\b', head, re.S):
        return None
    paren = head.find('(')
    if paren < 0:
        return None
    before = head[:paren]
    # `auto f = [](...)`, `int x(3)`-style initialisers, a lambda.
    if '=' in before.replace('==', '') or '[' in before:
        return None
    names = IDENT.findall(before)
    if not names or names[-1] in KEYWORDS or 'operator' in before:
        return None
    # A macro that opens a body (TEST_F(...) {) names no function of the file.
    if re.fullmatch(r'[A-Z0-9_]+', names[-1]):
        return None
    # A constructor or member defined out of its class (`Foo::Foo(`) is not file-local.
    if re.search(r'::\s*~?\w+\s*$', before):
        return None
    return names[-1]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = pathlib.Path(sys.argv[1])
    clashes = []
    for batch in sorted(build.glob('**/Unity/unity_*')):
        sources = INCLUDE.findall(batch.read_text(errors='replace'))
        seen = {}
        for source in sources:
            path = pathlib.Path(source)
            if not path.is_file():
                continue
            for key in local_functions(path.read_text(errors='replace')):
                if key in seen and seen[key] != source:
                    clashes.append((batch, key, seen[key], source))
                else:
                    seen[key] = source
    for batch, (scope, name), first, second in clashes:
        shown = f'{scope}::{name}' if scope else name
        print(f'{shown}: {first} and {second} (one batch: {batch.relative_to(build)})')
    if clashes:
        print(f'{len(clashes)} file-local function name(s) shared within a unity batch: rename one of each pair.')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
