#!/usr/bin/env python3
"""Best wall time of three runs of a command: besttime.py CMD [ARGS...] (a shell line when one argument)."""
import subprocess, sys, time

cmd = sys.argv[1:]
shell = len(cmd) == 1
best = float("inf")
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(cmd[0] if shell else cmd, shell=shell, check=True)
    best = min(best, time.perf_counter() - start)
print(f"{best:.3f}")
