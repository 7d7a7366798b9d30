#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Best wall time of three runs of a command: besttime.py [--before SHELL_LINE] CMD [ARGS...]
(a shell line when one argument); the --before line runs untimed before each run."""
import subprocess, sys, time

cmd = sys.argv[1:]
before = None
if cmd[:1] == ["--before"]:
    before, cmd = cmd[1], cmd[2:]
shell = len(cmd) == 1
best = float("inf")
for _ in range(3):
    if before:
        subprocess.run(before, shell=True, check=True)
    start = time.perf_counter()
    subprocess.run(cmd[0] if shell else cmd, shell=shell, check=True)
    best = min(best, time.perf_counter() - start)
print(f"{best:.3f}")
