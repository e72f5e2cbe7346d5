#!/usr/bin/env python3
# Runs Orca with its debug output on a pseudo-terminal and copies that
# output, as it comes, to a file: Orca writes a debug file that is not a
# terminal in 8 KiB blocks, too late to follow what it says.
# Usage: orca_relay.py LOG PIDFILE orca [arguments...]
import os
import pty
import select
import subprocess
import sys
import tty

log_path, pid_path, command = sys.argv[1], sys.argv[2], sys.argv[3:]
master, slave = pty.openpty()
tty.setraw(slave)
with open(log_path, "ab", buffering=0) as log:
    orca = subprocess.Popen(command + ["--debug-file", os.ttyname(slave)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    with open(pid_path, "w") as f:
        f.write(str(orca.pid))
    while True:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                log.write(os.read(master, 65536))
            except OSError:
                break
        elif orca.poll() is not None:
            break
