#!/usr/bin/env python3
"""Checks the rules a unity build imposes on the suite's source files.

A unity build compiles a target's files together, several as one translation unit, so a name
private to one file (a static function or variable, a constant, anything in an anonymous
namespace) meets the same name from another file of the target, and a `using namespace` or
`#define` left at file scope reaches the files after it. The clash may fail to compile, or
compile and call the other file's overload. And a file that forgets an include still builds
while an earlier file of its batch, or the precompiled header, includes it for it.

    scripts/check_unity_rules.py BUILD_DIR [--since REV | --all] [-j N] [--no-compile]

BUILD_DIR is a configured build folder of the suite with unity builds on (the default): the
targets' batches are read from the batch files CMake writes there and the compile commands
from its compile_commands.json. Two checks run:

  names     every target's batched files are scanned for file-local names; a name two files
            of one target both define, a `using namespace` at global scope, and a macro a file
            defines and never #undefs are reported with the files involved.
  alone     each .cpp file changed since REV (default HEAD~1: the last commit, or a merged
            branch as a whole) is compiled on its own with -fsyntax-only and its target's
            flags, without the precompiled header. A changed header is compiled alone and
            brings the files that include it (at most --most-includers of them). --all takes
            every file instead.

Exit status 0 when both pass, 1 when a rule is broken, 2 when the build folder cannot be read
or REV is unknown (a shallow clone: name a revision it holds, or give --all).
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
from collections import defaultdict

# --- Reading a C++ file ------------------------------------------------------------------

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<punct>::|->|\.\.\.|.)
""", re.VERBOSE | re.DOTALL)

DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*(\w+)(.*)$")


def split_directives(text):
    """The file's code with preprocessor lines blanked, and the directives with their lines."""
    lines = text.split("\n")
    code, directives = [], []
    i = 0
    while i < len(lines):
        line = lines[i]
        m = DIRECTIVE.match(line)
        if not m:
            code.append(line)
            i += 1
            continue
        first = i
        full = line
        while full.endswith("\\") and i + 1 < len(lines):
            i += 1
            full = full[:-1] + " " + lines[i]
        directives.append((first + 1, m.group(1), full))
        code.extend([""] * (i - first + 1))
        i += 1
    return "\n".join(code), directives


def tokens(code):
    """(kind, text, line) of each token, comments and literals kept as one token each."""
    out, line = [], 1
    for m in TOKEN.finditer(code):
        kind = "string" if m.lastgroup == "raw" else m.lastgroup
        text = m.group()
        if kind not in ("ws", "comment"):
            out.append((kind, text, line))
        line += text.count("\n")
    return out


def leaked_macros(directives):
    """Macros the file defines and does not #undef afterwards, with their lines."""
    defined = {}
    for line, name, full in directives:
        if name == "define":
            m = re.match(r"\s*#\s*define\s+(\w+)", full)
            if m:
                defined[m.group(1)] = line
        elif name == "undef":
            m = re.match(r"\s*#\s*undef\s+(\w+)", full)
            if m:
                defined.pop(m.group(1), None)
    return defined


CLASS_KEYS = {"class", "struct", "union", "enum"}
SPECIFIERS = {"static", "inline", "constexpr", "consteval", "constinit", "const", "extern",
              "thread_local", "volatile", "mutable", "virtual", "explicit", "friend"}


def is_macro_name(name):
    return re.fullmatch(r"[A-Z][A-Z0-9_]*", name) is not None


class FileScan:
    """What one file declares at namespace scope that is private to it or leaks past it."""

    def __init__(self):
        self.local_names = []      # (namespace path, name, kind, line)
        self.using_namespaces = []  # (namespace path, text, line)
        self.macros = {}            # name -> line of its #define


def match_close(toks, i, open_, close):
    """The index of the token closing the bracket opened at toks[i]."""
    depth = 0
    for j in range(i, len(toks)):
        t = toks[j][1]
        if t == open_:
            depth += 1
        elif t == close:
            depth -= 1
            if depth == 0:
                return j
    return len(toks) - 1


def skip_template_args(toks, i):
    """The index after the template argument list opening at toks[i] ('<')."""
    depth = 0
    j = i
    while j < len(toks):
        t = toks[j][1]
        if t in "([{":
            j = match_close(toks, j, t, {"(": ")", "[": "]", "{": "}"}[t]) + 1
            continue
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
            if depth == 0:
                return j + 1
        elif t in (";", "{"):
            return j
        j += 1
    return j


def scan_declaration(decl, ns, anonymous, scan):
    """Records what one namespace-scope declaration (its tokens, brackets kept) makes private."""
    texts = [t[1] for t in decl]
    if not texts:
        return
    # A macro called at namespace scope without a semicolon (Q_DECLARE_METATYPE(T)) and the
    # template heads and attributes before a declaration are not part of its name.
    while texts:
        if len(texts) > 1 and decl[0][0] == "ident" and is_macro_name(texts[0]) and texts[1] == "(":
            end = match_close(decl, 1, "(", ")")
            decl, texts = decl[end + 1:], texts[end + 1:]
        elif texts[0] == "template" and len(texts) > 1 and texts[1] == "<":
            end = skip_template_args(decl, 1)
            decl, texts = decl[end:], texts[end:]
        elif texts[0] == "[" and len(texts) > 1 and texts[1] == "[":
            end = match_close(decl, 0, "[", "]")
            decl, texts = decl[end + 1:], texts[end + 1:]
        else:
            break
    if not texts or texts[0] in ("static_assert", "extern", "friend"):
        return
    line = decl[0][2]
    if texts[0] == "namespace" and len(texts) > 2 and texts[2] == "=":
        # An alias may be declared again for the same namespace: only a different one clashes.
        if anonymous:
            scan.local_names.append((ns, texts[1], "alias of " + "".join(texts[3:-1]), line))
        return
    if texts[0] == "using":
        if len(texts) > 1 and texts[1] == "namespace":
            scan.using_namespaces.append((ns, " ".join(texts[:-1] if texts[-1] == ";" else texts), line))
        elif anonymous and len(texts) > 2 and texts[2] == "=":
            scan.local_names.append((ns, texts[1], "alias of " + " ".join(texts[3:-1]), line))
        return
    if texts[0] == "typedef":
        if anonymous:
            names = [i for i, t in enumerate(texts) if re.fullmatch(r"[A-Za-z_]\w*", t)]
            if names:
                last = names[-1]
                aliased = " ".join(texts[1:last])
                scan.local_names.append((ns, texts[last], "alias of " + aliased, line))
        return
    # Specifiers before the declared type.
    specifiers = set()
    i = 0
    while i < len(texts) and texts[i] in SPECIFIERS:
        specifiers.add(texts[i])
        i += 1
    if i < len(texts) and texts[i] in CLASS_KEYS:
        # A class or enum defined here (the caller passes the body as one "{...}" token).
        j = i + 1
        if j < len(texts) and texts[j] in ("class", "struct"):
            j += 1
        while j < len(texts) and texts[j] == "[":
            j = match_close(decl, j, "[", "]") + 1
        if j < len(texts) and decl[j][0] == "ident" and "{...}" in texts[j:]:
            after = texts[j + 1]
            if after in ("{...}", ":", "final") and anonymous:
                scan.local_names.append((ns, texts[j], "type", line))
        return
    private = anonymous or "static" in specifiers
    # Find the declarator: the name before the first '(' (a function), or before '=', '{',
    # '[' or ';' (a variable), outside template arguments.
    j = i
    while j < len(texts):
        t = texts[j]
        if t == "<":
            j = skip_template_args(decl, j)
            continue
        if t in ("(", "=", "{...}", "[", ";", ":"):
            break
        j += 1
    if j == 0 or j >= len(texts):
        return
    name_tok = decl[j - 1]
    name = name_tok[1]
    # A constant at namespace scope is private to its file unless declared extern or inline;
    # `const char* p` is not a constant, `const char* const p` is.
    top_level_const = "constexpr" in specifiers or (j >= 2 and texts[j - 2] == "const") or (
        "const" in specifiers and not {"*", "&"} & set(texts[i:j - 1]))
    constant = top_level_const and not {"extern", "inline"} & specifiers
    if name_tok[0] != "ident" or name in SPECIFIERS or (j >= 2 and texts[j - 2] == "::"):
        return  # an operator, a member defined out of its class, or a qualified name
    if j >= 2 and texts[j - 2] == "operator":
        return
    if texts[j] == "(":
        close = match_close(decl, j, "(", ")")
        is_definition = "{...}" in texts[close + 1:]
        looks_like_call = "=" in texts[close + 1:]
        if is_macro_name(name):
            return
        if is_definition and private:
            scan.local_names.append((ns, name, "function", line))
        elif looks_like_call and (private or constant):
            scan.local_names.append((ns, name, "variable", line))
        return
    if private or constant:
        scan.local_names.append((ns, name, "variable", line))


def scan_file(path):
    """Scans a source file: its file-local names, file-scope using-directives and macros."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code, directives = split_directives(text)
    toks = tokens(code)
    scan = FileScan()
    scan.macros = leaked_macros(directives)
    scan_scope(toks, 0, len(toks), [], False, scan)
    return scan


def scan_scope(toks, begin, end, ns, anonymous, scan):
    """Walks the declarations of a namespace body (or of the file) from begin to end."""
    decl = []
    i = begin
    while i < end:
        kind, text, line = toks[i]
        if text == "namespace" and decl and decl[-1][1] == ")" and is_macro_name(decl[0][1]):
            decl = []  # a macro called without a semicolon before the namespace
        if text == "namespace" and not decl:
            # namespace [a::b::c] { ... }   or   namespace x = y;
            j = i + 1
            names = []
            while j < end and (toks[j][0] == "ident" or toks[j][1] == "::"):
                if toks[j][0] == "ident" and toks[j][1] != "inline":
                    names.append(toks[j][1])
                j += 1
            if j < end and toks[j][1] == "{":
                close = match_close(toks, j, "{", "}")
                if names:
                    scan_scope(toks, j + 1, close, ns + names, anonymous, scan)
                else:
                    scan_scope(toks, j + 1, close, ns + ["(anonymous)"], True, scan)
                i = close + 1
                continue
        if text == "extern" and not decl and i + 2 < end and toks[i + 1][0] == "string" \
                and toks[i + 2][1] == "{":
            close = match_close(toks, i + 2, "{", "}")
            scan_scope(toks, i + 3, close, ns, anonymous, scan)
            i = close + 1
            continue
        if text == "{":
            close = match_close(toks, i, "{", "}")
            decl.append(("body", "{...}", line))
            i = close + 1
            # A function or namespace-scope lambda body ends the declaration unless a ';'
            # (class, enum, initializer) or ',' follows.
            if not is_open_declaration(decl, toks, i, end):
                scan_declaration(decl, ns, anonymous, scan)
                decl = []
            continue
        if text == ";":
            decl.append((kind, text, line))
            scan_declaration(decl, ns, anonymous, scan)
            decl = []
            i += 1
            continue
        if text in ("(", "["):
            close = match_close(toks, i, text, ")" if text == "(" else "]")
            decl.extend(t for t in toks[i:close + 1] if t[1] not in ("{", "}"))
            i = close + 1
            continue
        if text == "}":  # unbalanced: stop at the scope's end
            break
        decl.append((kind, text, line))
        i += 1
    if decl:
        scan_declaration(decl, ns, anonymous, scan)


def is_open_declaration(decl, toks, i, end):
    """Whether the declaration containing a braced body goes on after it (to a ';')."""
    texts = [t[1] for t in decl]
    first_paren = texts.index("(") if "(" in texts else len(texts)
    if "=" in texts[:first_paren]:
        return True  # an initializer: `= {...};` or a lambda
    if set(texts) & CLASS_KEYS and first_paren == len(texts):
        return True  # a class or enum body, ended by ';'
    if first_paren < len(texts):
        return False  # a function body (its parameters may hold default values)
    # A variable with braced initialisation: `constexpr int kX{1};`
    return i < end and toks[i][1] in (";", ",")


# --- Reading the build folder ------------------------------------------------------------

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


class BuildUnreadable(Exception):
    pass


class Build:
    def __init__(self, build_dir):
        self.build_dir = os.path.abspath(build_dir)
        path = os.path.join(self.build_dir, "compile_commands.json")
        try:
            with open(path, encoding="utf-8") as f:
                entries = json.load(f)
        except (OSError, ValueError) as e:
            raise BuildUnreadable(f"cannot read {path}: {e}; configure the build folder first "
                                  "(cmake -S . -B BUILD_DIR)")
        self.batches = defaultdict(list)   # target -> [[files of one batch], ...]
        self.command_of = {}               # source file -> compile command (list of words)
        for entry in entries:
            words = entry.get("arguments") or shlex.split(entry["command"])
            file = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
            target = target_of(words, file)
            # Files the build makes (Qt's moc output and the like) are not the repository's
            # own, and do not exist yet when the check runs before the build.
            if re.search(r"/Unity/unity_\d+_cxx\.cxx$", file):
                with open(file, encoding="utf-8") as f:
                    members = [m for m in re.findall(r'^#include "([^"]+)"', f.read(), re.M)
                               if not self.made_by_build(m)]
                self.batches[target].append(members)
                for member in members:
                    self.command_of[member] = (entry["directory"], words, file)
            elif file.endswith((".cpp", ".cc", ".cxx")) and not self.made_by_build(file):
                self.command_of[file] = (entry["directory"], words, file)

    def made_by_build(self, path):
        return os.path.abspath(path).startswith(self.build_dir + os.sep)

    def targets(self):
        return sorted(self.batches)


def target_of(words, file):
    """The target a compile command belongs to, read from its object file's folder."""
    for i, w in enumerate(words):
        if w == "-o" and i + 1 < len(words):
            m = re.search(r"CMakeFiles/([^/]+)\.dir/", words[i + 1])
            if m:
                return m.group(1)
    return file


# --- The name check ----------------------------------------------------------------------

def check_names(build, root):
    """Problems with file-local names, using-directives and macros in the batched files."""
    problems = []
    scans = {}
    for target in build.targets():
        files = [f for batch in build.batches[target] for f in batch]
        owners = defaultdict(list)
        for file in files:
            if file not in scans:
                scans[file] = scan_file(file)
            scan = scans[file]
            seen = set()
            for ns, name, kind, line in scan.local_names:
                key = ("::".join(ns), name)
                if key not in seen:
                    seen.add(key)
                    owners[key].append((file, line, kind))
            for ns, text, line in scan.using_namespaces:
                if not ns:
                    problems.append(
                        f"{rel(file, root)}:{line}: '{text}' at global scope reaches every file "
                        f"compiled after it in {target}; put it inside this file's namespace "
                        "block or a function, or qualify the names")
            for macro, line in sorted(scan.macros.items(), key=lambda kv: kv[1]):
                problems.append(
                    f"{rel(file, root)}:{line}: macro {macro} is defined and never #undef'd, "
                    f"so it reaches the files compiled after it in {target}; #undef it at the "
                    "end of the file")
        for (ns, name), where in sorted(owners.items()):
            kinds = {kind for _, _, kind in where}
            if len(where) < 2 or (len(kinds) == 1 and kinds.pop().startswith("alias of")):
                continue  # an alias declared again for the same thing is allowed
            shown = (ns + "::" if ns else "") + name
            places = " and ".join(f"{rel(f, root)}:{line} ({kind})" for f, line, kind in where)
            problems.append(f"{target}: file-local name '{shown}' is defined in {places}; "
                            "rename one (files of a target are compiled together)")
    return problems


def rel(path, root):
    return os.path.relpath(path, root) if path.startswith(root + os.sep) else path


# --- The compile-alone check -------------------------------------------------------------

def syntax_command(words, source):
    """A compile command for `source` alone, with -fsyntax-only and no precompiled header."""
    out = []
    skip_next = False
    for i, w in enumerate(words):
        if skip_next:
            skip_next = False
        elif w in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
        elif w == "-include" and i + 1 < len(words) and "cmake_pch" in words[i + 1]:
            skip_next = True
        elif w in ("-c", "-Winvalid-pch", "-MD", "-MMD") or w.endswith((".cxx", ".cpp", ".cc")):
            pass
        else:
            out.append(w)
    return out + ["-fsyntax-only", source]


def changed_files(root, since):
    """Source files changed between `since` and the work tree, or None when `since` is unknown."""
    probe = subprocess.run(["git", "-C", root, "rev-parse", "--verify", "--quiet", since + "^{commit}"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        return None
    diff = subprocess.run(["git", "-C", root, "diff", "--name-only", "--diff-filter=d", since],
                          capture_output=True, text=True, check=True)
    return [os.path.join(root, p) for p in diff.stdout.split() if p.endswith((".cpp", ".h"))]


def files_to_compile(build, changed, root, most_includers):
    """The .cpp files to compile alone for the changed files (those changed, and up to
    `most_includers` more that include a changed header), the changed headers with the command
    to compile each alone, and how many includers were left out."""
    sources = {f for f in changed if f.endswith(".cpp") and f in build.command_of}
    changed_headers = {os.path.relpath(f, root): f for f in changed if f.endswith(".h")}
    includers = defaultdict(list)
    if changed_headers:
        for source in sorted(build.command_of):
            with open(source, encoding="utf-8", errors="replace") as fh:
                included = INCLUDE.findall(fh.read())
            for inc in included:
                if inc in changed_headers:
                    includers[changed_headers[inc]].append(source)
    brought = sorted({f for files in includers.values() for f in files} - sources)
    sources.update(brought[:most_includers])
    headers = []
    for header in sorted(changed_headers.values()):
        # A header is compiled with the flags of a file beside it (its target's), or else of
        # a file that includes it; one neither has belongs to no target and is left out.
        beside = sorted(s for s in build.command_of if os.path.dirname(s) == os.path.dirname(header))
        donors = beside or includers[header]
        if donors:
            directory, words, _ = build.command_of[donors[0]]
            # Included from an empty file, as a .cpp would include it: compiled as the main
            # file, a header's #pragma once draws a warning.
            command = syntax_command(words, header)[:-1] + ["-x", "c++", "-include", header, os.devnull]
            headers.append((header, directory, command))
    return sorted(sources), headers, max(0, len(brought) - most_includers)


def compile_alone(jobs_list, jobs):
    """Runs each (file, directory, command); the failures with the compiler's messages."""
    failures = []

    def run(job):
        file, directory, command = job
        r = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return file, r.returncode, r.stderr

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for file, code, err in pool.map(run, jobs_list):
            if code != 0:
                failures.append((file, err))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--since", default=os.environ.get("TOLVAN_CHECK_SINCE", "HEAD~1"),
                        help="compile alone the files changed since this revision (HEAD~1)")
    parser.add_argument("--all", action="store_true", help="compile every file alone")
    # Under CI's flags a file takes about 7.5 processor seconds alone: 60 files, some 4 minutes
    # of CI's 2 processors.
    parser.add_argument("--most-includers", type=int, default=60,
                        help="files brought in by changed headers, at most (60)")
    parser.add_argument("--no-compile", action="store_true", help="check the names only")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="compiles at a time (the processors this process may use)")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the source tree (the repository by default)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    try:
        build = Build(args.build_dir)
    except BuildUnreadable as e:
        print(f"check_unity_rules: {e}", file=sys.stderr)
        return 2
    if not build.batches:
        print(f"check_unity_rules: {args.build_dir} has no unity batches; configure it with "
              "TOLVAN_UNITY_BUILD=ON (the default)", file=sys.stderr)
        return 2
    problems = check_names(build, root)
    batched = sum(len(b) for batches in build.batches.values() for b in batches)
    print(f"check_unity_rules: names: {batched} files in {len(build.batches)} targets, "
          f"{len(problems)} problems")

    failures = []
    if not args.no_compile:
        if args.all:
            sources, headers = sorted(build.command_of), []
            what = "every file"
        else:
            changed = changed_files(root, args.since)
            if changed is None:
                print(f"check_unity_rules: revision {args.since} is unknown in {root}; name the "
                      "revision the change starts from (--since or TOLVAN_CHECK_SINCE), or give "
                      "--all", file=sys.stderr)
                return 2
            sources, headers, left_out = files_to_compile(build, changed, root, args.most_includers)
            what = f"changes since {args.since}"
            if left_out:
                what += f"; {left_out} more files that include a changed header left out, --all takes them"
        jobs_list = [(s, build.command_of[s][0], syntax_command(build.command_of[s][1], s))
                     for s in sources]
        jobs_list += headers
        failures = compile_alone(jobs_list, args.jobs)
        print(f"check_unity_rules: alone: {len(sources)} files and {len(headers)} headers "
              f"({what}), {len(failures)} fail")

    for p in problems:
        print(p, file=sys.stderr)
    for file, err in failures:
        print(f"{rel(file, root)} does not compile on its own (without its batch and the "
              f"precompiled header):\n{err}", file=sys.stderr)
    return 1 if problems or failures else 0


if __name__ == "__main__":
    sys.exit(main())
