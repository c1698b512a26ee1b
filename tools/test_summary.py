#!/usr/bin/env python3
"""The results of tools/test.sh's suites, read from its log folder.

For each suite NAME the folder holds NAME.log (all its output), NAME.status
(its exit code), NAME.seconds, and NAME.xml when the suite left JUnit XML
(ctest --output-junit). Without XML the counts come from ctest's own summary
in the log ("N% tests passed, F tests failed out of T" and the list of tests
that did not run); a suite that shows neither counts as one case, passed or
failed by its exit code. A suite that failed by its exit code without a
failed case (a build that broke) counts one failed case of its own.

    test_summary.py FOLDER --line NAME    one line for the suite NAME
    test_summary.py FOLDER NAME...        the table, the skipped cases with
                                          their reasons, and the closing line
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree


class Suite:
    def __init__(self, name):
        self.name = name
        self.passed = 0
        self.failed = []   # names of failed cases
        self.skipped = []  # (name, reason)
        self.seconds = 0
        self.status = None


UNITTEST_SKIP = re.compile(r"\.\.\. skipped ['\"](.*)['\"]$")


def skip_reason(output, fallback):
    """The reason a skipped case gives in its output."""
    lines = [line.strip() for line in output.splitlines()]
    for i, line in enumerate(lines):
        # googletest: "file.cc:12: Skipped" and the message below it.
        if line.endswith(": Skipped"):
            for following in lines[i + 1:]:
                if following and not following.startswith("[  SKIPPED"):
                    return following
        # The project's scripts: "SKIP name: reason".
        if line.startswith("SKIP "):
            return line[len("SKIP "):]
        # Python's unittest: "test_name (...) ... skipped 'reason'".
        match = UNITTEST_SKIP.search(line)
        if match:
            return match.group(1)
    return fallback


def read_junit(suite, path):
    root = ElementTree.parse(path).getroot()
    for case in root.iter("testcase"):
        name = case.get("name", "?")
        status = case.get("status", "run")
        output = case.findtext("system-out") or ""
        skipped = case.find("skipped")
        if status == "notrun" or skipped is not None:
            fallback = skipped.get("message", "") if skipped is not None else ""
            reason = skip_reason(output, fallback)
            # "SKIP case: reason" names the case once more.
            own = name.rsplit(".", 1)[-1] + ": "
            if reason.startswith(own):
                reason = reason[len(own):]
            suite.skipped.append((name, reason))
        elif status == "fail" or case.find("failure") is not None:
            suite.failed.append(name)
        else:
            suite.passed += 1


CTEST_TOTAL = re.compile(
    r"^\d+% tests passed, (\d+) tests? failed out of (\d+)", re.M)
CTEST_LISTED = re.compile(r"^\s+\d+ - (.+?) \((\w[\w ]*)\)\s*$")


def read_ctest_output(suite, log):
    totals = CTEST_TOTAL.findall(log)
    if not totals:
        return False
    failed, total = (int(n) for n in totals[-1])
    # The lists after the last summary: tests that did not run, and failed.
    tail = log[log.rfind("tests passed,"):]
    skipped = []
    for line in tail.splitlines():
        match = CTEST_LISTED.match(line)
        if not match:
            continue
        if match.group(2) in ("Skipped", "Not Run", "Disabled"):
            skipped.append((match.group(1), match.group(2).lower()))
        else:
            suite.failed.append(match.group(1))
    suite.skipped.extend(skipped)
    suite.passed = total - failed - len(skipped)
    while len(suite.failed) < failed:
        suite.failed.append("(a test of ctest's summary)")
    return True


def read_suite(folder, name):
    suite = Suite(name)
    base = os.path.join(folder, name)

    def text(extension):
        try:
            with open(base + extension, encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return None

    status = text(".status")
    suite.status = int(status) if status and status.strip() else None
    seconds = text(".seconds")
    suite.seconds = int(seconds) if seconds and seconds.strip() else 0
    log = text(".log") or ""
    if os.path.exists(base + ".xml"):
        try:
            read_junit(suite, base + ".xml")
        except ElementTree.ParseError:
            suite.failed.append("(its results are not readable XML)")
    elif not read_ctest_output(suite, log):
        if suite.status == 0:
            suite.passed = 1
    if suite.status not in (0, None) and not suite.failed:
        suite.failed.append(f"(the suite ended with exit code {suite.status}"
                            f" before any test failed: see {base}.log)")
    return suite


def line(suite):
    text = (f"{suite.name}: {suite.passed} passed, {len(suite.failed)} failed,"
            f" {len(suite.skipped)} skipped, {suite.seconds} s")
    for name in suite.failed:
        text += f"\n  FAILED {name}"
    return text


def main(argv):
    folder = argv[1]
    if len(argv) == 4 and argv[2] == "--line":
        print(line(read_suite(folder, argv[3])))
        return 0
    suites = [read_suite(folder, name) for name in argv[2:]]
    width = max([len("suite")] + [len(s.name) for s in suites])
    print()
    print(f"{'suite':<{width}}  {'passed':>6}  {'failed':>6}  {'skipped':>7}"
          f"  {'seconds':>7}")
    for s in suites:
        print(f"{s.name:<{width}}  {s.passed:>6}  {len(s.failed):>6}"
              f"  {len(s.skipped):>7}  {s.seconds:>7}")
    skipped = [(s.name, name, reason) for s in suites
               for name, reason in s.skipped]
    if skipped:
        print()
        print("Skipped:")
        for suite_name, name, reason in skipped:
            print(f"  {suite_name}: {name}: {reason}")
    passed = sum(s.passed for s in suites)
    failed = sum(len(s.failed) for s in suites)
    print()
    print(f"{passed} passed, {failed} failed, {len(skipped)} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
