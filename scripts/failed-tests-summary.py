#!/usr/bin/env python3
"""Prints, after a failed test run, what each failed test said about its failure.

CTest prints a failed test's output where it ends, somewhere in the middle of a long run; a
reader of only the run's last lines sees the names of the failed tests and nothing more. This
repeats, for each failed test of the last run, the lines of its output that tell the failure
(googletest's failure lines and the few lines after each), so the end of the log explains it.
"""

import re
import sys
from pathlib import Path

MAX_LINES_PER_TEST = 80
LINES_AFTER_FAILURE = 30


def blocks(log_text):
    """(name, output lines, status) for each test in CTest's LastTest.log."""
    pattern = re.compile(r"^\d+/\d+ Testing: (.*)$", re.M)
    starts = list(pattern.finditer(log_text))
    for i, start in enumerate(starts):
        end = starts[i + 1].start() if i + 1 < len(starts) else len(log_text)
        body = log_text[start.end():end]
        output = body.split("Output:\n", 1)[-1].split("<end of output>", 1)[0]
        failed = "Test Failed." in body or "Test Fail Reason" in body
        yield start.group(1).strip(), output.splitlines(), failed


def failure_lines(lines):
    keep = []
    left = 0
    for line in lines:
        if re.search(r"Failure|FAILED|Exception|Sanitizer|Segmentation|Aborted|terminate called|Skipped", line) and \
                not line.startswith("[  PASSED"):
            left = LINES_AFTER_FAILURE
        if left > 0:
            keep.append(line)
            left -= 1
    if not keep:
        keep = lines[-LINES_AFTER_FAILURE:]
    return keep[:MAX_LINES_PER_TEST]


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build")
    log = build / "Testing" / "Temporary" / "LastTest.log"
    if not log.exists():
        print(f"(no test log at {log})")
        return
    text = log.read_text(errors="replace")
    print("\n==== What the failed tests said ====")
    for name, lines, failed in blocks(text):
        if not failed:
            continue
        print(f"\n---- {name}")
        for line in failure_lines(lines):
            print("  " + line[:400])


if __name__ == "__main__":
    main()
