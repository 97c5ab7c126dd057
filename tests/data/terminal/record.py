#!/usr/bin/env python3
"""Records what a program writes to a 24x80 terminal while keys are typed into it.

The recordings in this folder were made with it on Debian 12 and are fed to the emulator
by tst_terminalrecordings. Usage: record.py OUTPUT -- COMMAND... with the keys as a list of
(delay seconds, bytes) in the STEPS table below, chosen by OUTPUT's name.
"""
import fcntl, os, pty, select, signal, struct, sys, termios, time

ROWS, COLUMNS = 24, 80
ESC = b"\x1b"

STEPS = {
    "bash": [(0.5, b"echo helo"), (0.2, ESC + b"[D"), (0.2, b"l"), (0.2, b"\r"), (0.5, b"")],
    "vim": [(1.0, b"Go"), (0.2, b"typed in vim"), (0.2, ESC), (0.5, b"")],
    "less": [(1.0, b" "), (0.5, b"")],
    "top": [(1.5, b"")],
    "tmux": [(1.5, b"\x02%"), (1.0, b"echo left pane\r"), (1.0, b"")],
    "man": [(2.0, b"")],
}


def main():
    output = sys.argv[1]
    command = sys.argv[sys.argv.index("--") + 1:]
    steps = STEPS[os.path.basename(output).split(".")[0]]
    pid, master = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", PS1="$ ", HOME="/tmp")
        os.execvp(command[0], command)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    os.kill(pid, signal.SIGWINCH)
    recorded = b""

    def drain(seconds):
        nonlocal recorded
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([master], [], [], max(0, end - time.time()))
            if ready:
                try:
                    recorded += os.read(master, 65536)
                except OSError:
                    return

    for delay, keys in steps:
        drain(delay)
        os.write(master, keys)
    drain(0.5)
    os.kill(pid, signal.SIGKILL)
    with open(output, "wb") as f:
        f.write(recorded)


main()
