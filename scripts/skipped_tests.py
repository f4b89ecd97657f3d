#!/usr/bin/env python3
"""Lists the tests a CTest run skipped, with their reasons, from the JUnit file it wrote
(ctest --output-junit FILE): the GoogleTest skips CTest marks as such, and the skips a passing
program reports in its output (QtTest's QSKIP, pytest's with -rs).

    scripts/skipped_tests.py JUNIT [--fail-on REGEX]

Prints a summary line and then one line per skipped test. With --fail-on, exits 1 when a
reason matches REGEX: a skip that the environment running the tests should never need."""
import argparse
import collections
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_SKIP = re.compile(r"^\S.*: Skipped\n(.*?)\[  SKIPPED \] ", re.M | re.S)
QTEST_SKIP = re.compile(r"^SKIP\s*:\s*(\S+?\(.*?\))\s+(.*)$", re.M)
PYTEST_SKIP = re.compile(r"^SKIPPED \[\d+\] (\S+:\d+): (.*)$", re.M)


def skips(junit):
    """(test, reason) for every skip the run recorded."""
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        name = case.get("name")
        output = case.findtext("system-out") or ""
        marked = case.find("skipped")
        # CTest's own reasons for not running a test (a failed fixture, say) are failures.
        if marked is not None and marked.get("message", "").startswith("SKIP_"):
            found = GTEST_SKIP.search(output)
            reason = " ".join(found.group(1).split()) if found else ""
            yield name, reason or "no reason given"
        for inner, reason in QTEST_SKIP.findall(output):
            yield f"{name}: {inner}", reason.strip()
        for where, reason in PYTEST_SKIP.findall(output):
            yield f"{name}: {where}", reason.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("junit", type=pathlib.Path)
    parser.add_argument("--fail-on", metavar="REGEX")
    arguments = parser.parse_args()

    found = list(skips(arguments.junit))
    reasons = collections.Counter(reason for _, reason in found)
    where = arguments.junit.resolve().parent.name
    summary = "; ".join(f"{reason} ({count})" for reason, count in reasons.most_common())
    print(f"skipped tests in {where}: {len(found)}" + (f": {summary}" if found else ""))
    for test, reason in found:
        print(f"  skipped {test}: {reason}")

    if arguments.fail_on:
        unexpected = [(test, reason) for test, reason in found
                      if re.search(arguments.fail_on, reason)]
        for test, reason in unexpected:
            print(f"error: {test} skipped ({reason}), but this environment should provide it",
                  file=sys.stderr)
        if unexpected:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
