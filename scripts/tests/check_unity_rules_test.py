#!/usr/bin/env python3
"""Tests of scripts/check_unity_rules.py: its C++ scanner on small pieces of code, and the
whole script on a small CMake project (unity_rules_fixture) that breaks each rule.

    check_unity_rules_test.py        (CXX names the compiler to configure the project with)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), "check_unity_rules.py")
sys.path.insert(0, os.path.dirname(HERE))
import check_unity_rules  # noqa: E402

def scan_text(text):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(text)
    try:
        return check_unity_rules.scan_file(f.name)
    finally:
        os.unlink(f.name)


class ScannerTest(unittest.TestCase):
    def test_file_local_names_and_their_namespaces(self):
        cases = [
            # (code, the file-local names found as (namespace, name, kind))
            ("namespace { int Helper(int x) { return x; } }",
             [("(anonymous)", "Helper", "function")]),
            ("namespace a::b { static void Log(const char* s) {} }", [("a::b", "Log", "function")]),
            ("namespace a { constexpr int kLimit = 3; const char* const kName{\"x\"}; }",
             [("a", "kLimit", "variable"), ("a", "kName", "variable")]),
            ("namespace { struct Row { int F() { return 1; } }; enum class Kind { A, B }; }",
             [("(anonymous)", "Row", "type"), ("(anonymous)", "Kind", "type")]),
            ("namespace { template <typename T> T Twice(T x) { return x + x; } }",
             [("(anonymous)", "Twice", "function")]),
            ("namespace { const auto kCheck = [](int x) { return x > 0; }; }",
             [("(anonymous)", "kCheck", "variable")]),
            ("static int Pad(int x = 2) { return x; }\nstatic int Trim(int x) { return x; }",
             [("", "Pad", "function"), ("", "Trim", "function")]),
            ("namespace { namespace fs = std::filesystem; using Lines = std::vector<int>; }",
             [("(anonymous)", "fs", "alias of std::filesystem"),
              ("(anonymous)", "Lines", "alias of std :: vector < int >")]),
            # Not file-local: shared functions and variables, members defined out of their
            # class, declarations, test macros, forward declarations.
            ("namespace a { int Shared(int x) { return x; } int gCount = 0; }", []),
            ("int Widget::Size() const { return 1; }\nstatic int Widget::count = 0;", []),
            ("namespace { int Later(int); struct Forward; extern const int kOut; }", []),
            ("namespace { TEST(Suite, Case) { EXPECT_EQ(1, 1); } }", []),
            ("Q_DECLARE_METATYPE(Foo)\nnamespace { int After() { return 0; } }",
             [("(anonymous)", "After", "function")]),
            ("namespace { bool operator<(const A& a, const A& b) { return a.x < b.x; } }", []),
            # Strings, comments and preprocessor lines hide nothing and add nothing.
            ('// namespace { int Commented() {} }\nconst char* s = "{ static int F() {} }";\n'
             '#define BRACE {\nnamespace { int Real() { return R"(})"[0]; } }',
             [("(anonymous)", "Real", "function")]),
        ]
        for code, expected in cases:
            with self.subTest(code=code):
                found = [("::".join(ns), name, kind) for ns, name, kind, _ in scan_text(code).local_names]
                self.assertEqual(found, expected)

    def test_using_directives_and_macros_that_outlive_the_file(self):
        scan = scan_text("using namespace std;\nnamespace a { using namespace b; }\n"
                         "#define KEPT 1\n#define DROPPED 2\n#define LONG(x) \\\n  (x)\n#undef DROPPED\n")
        self.assertEqual([("::".join(ns), text) for ns, text, _ in scan.using_namespaces],
                         [("", "using namespace std"), ("a", "using namespace b")])
        self.assertEqual(sorted(scan.macros), ["KEPT", "LONG"])


class WholeScriptTest(unittest.TestCase):
    """The script against a configured project whose files break the rules, then mended."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="unity_rules_")
        cls.src = os.path.join(cls.tmp, "src")
        cls.build = os.path.join(cls.tmp, "build")
        shutil.copytree(os.path.join(HERE, "unity_rules_fixture"), cls.src)
        subprocess.run(["cmake", "-S", cls.src, "-B", cls.build, "-G", "Ninja"], check=True,
                       capture_output=True)
        git = ["git", "-C", cls.src, "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git + ["init", "-q"], check=True)
        subprocess.run(git + ["add", "."], check=True)
        subprocess.run(git + ["commit", "-q", "-m", "fixture"], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def run_script(self, *args):
        r = subprocess.run([sys.executable, SCRIPT, self.build, "--root", self.src, "-j", "2", *args],
                           capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr

    def edit(self, name, old, new):
        path = os.path.join(self.src, name)
        with open(path) as f:
            text = f.read()
        self.assertIn(old, text)
        with open(path, "w") as f:
            f.write(text.replace(old, new))

    def test_finds_the_faults_and_passes_once_they_are_mended(self):
        code, out = self.run_script("--all")
        self.assertEqual(code, 1, out)
        self.assertIn("scales: file-local name 'fixture::(anonymous)::Scale' is defined in "
                      "first.cpp:5 (function) and second.cpp:3 (function)", out)
        self.assertNotIn("other.cpp:", out)  # its Scale is in another target
        self.assertIn("count.cpp does not compile on its own", out)
        self.assertRegex(out, "count.h:6:.*vector.*does not name a template type")
        self.assertNotIn("first.cpp does not compile", out)

        # Nothing changed since the last commit: nothing to compile, the names still clash.
        code, out = self.run_script("--since", "HEAD")
        self.assertEqual(code, 1, out)
        self.assertIn("alone: 0 files and 0 headers", out)

        # A changed header is compiled alone and brings the file that includes it.
        self.edit("count.h", "#include <cstddef>", "#include <cstddef>  // sizes")
        code, out = self.run_script("--since", "HEAD", "--most-includers", "0")
        self.assertIn("alone: 0 files and 1 headers (changes since HEAD; 1 more files that include "
                      "a changed header left out", out)
        self.assertNotIn("count.cpp does not compile", out)
        code, out = self.run_script("--since", "HEAD")
        self.assertIn("alone: 1 files and 1 headers", out)
        self.assertIn("count.h does not compile on its own", out)
        self.assertIn("count.cpp does not compile on its own", out)

        self.edit("count.h", "#include <cstddef>  // sizes", "#include <cstddef>\n#include <vector>")
        self.edit("second.cpp", "Scale", "Halve")
        code, out = self.run_script("--since", "HEAD")
        self.assertEqual(code, 0, out)
        self.assertIn("0 problems", out)
        self.assertIn("alone: 2 files and 1 headers (changes since HEAD), 0 fail", out)
        code, out = self.run_script("--all")
        self.assertEqual(code, 0, out)

        self.edit("second.cpp", "namespace fixture {", "using namespace std;\nnamespace fixture {")
        self.edit("count.cpp", "#include \"count.h\"", "#include \"count.h\"\n#define LEAKS 1")
        code, out = self.run_script("--no-compile")
        self.assertEqual(code, 1, out)
        self.assertIn("second.cpp:1: 'using namespace std' at global scope", out)
        self.assertIn("count.cpp:2: macro LEAKS is defined and never #undef'd", out)
        self.edit("second.cpp", "using namespace std;\n", "")
        self.edit("count.cpp", "#define LEAKS 1", "#define LEAKS 1\n#undef LEAKS")
        code, out = self.run_script("--no-compile")
        self.assertEqual(code, 0, out)

    def test_what_it_cannot_read_is_an_error(self):
        empty = tempfile.mkdtemp(dir=self.tmp)
        r = subprocess.run([sys.executable, SCRIPT, empty], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot read", r.stderr)
        code, out = self.run_script("--since", "HEAD~1")  # the fixture has one commit
        self.assertEqual(code, 2)
        self.assertIn("revision HEAD~1 is unknown", out)


if __name__ == "__main__":
    unittest.main()
