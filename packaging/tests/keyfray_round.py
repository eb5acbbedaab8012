#!/usr/bin/env python3
"""keyfray_round.py KEYFRAY DROPDIR [OPTION...]: one caller's round, as a board runs it.

Writes a caller's EXITINFO.BBS into DROPDIR, starts KEYFRAY detached (no controlling
terminal, so it runs headless) with the caller on a socket (/L:fd:N), chooses the single
game, reads the first word off the screen, gives up with Esc, takes the score, and leaves
through the menu. Prints the word it saw; exits 0 when the door ended with code 0.
"""
import os
import re
import select
import socket
import struct
import subprocess
import sys
import time


def exit_info(name: str, minutes_left: int) -> bytes:
    record = bytearray(2363)
    record[241] = len(name)
    record[242:242 + len(name)] = name.encode("ascii")
    struct.pack_into("<H", record, 691, 50)  # security level
    struct.pack_into("<H", record, 1293, minutes_left)
    return bytes(record)


class Caller:
    def __init__(self, sock: socket.socket):
        self.sock = sock
        self.pending = b""

    def wait_for(self, pattern: bytes) -> re.Match:
        limit = time.monotonic() + 60
        regex = re.compile(pattern)
        while True:
            match = regex.search(self.pending)
            if match:
                self.pending = self.pending[match.end():]
                return match
            left = limit - time.monotonic()
            if left <= 0:
                sys.exit(f"no {pattern!r} in the door's output")
            ready, _, _ = select.select([self.sock], [], [], min(left, 1.0))
            if ready:
                data = self.sock.recv(4096)
                if not data:
                    sys.exit(f"the door hung up while waiting for {pattern!r}")
                self.pending += data

    def type(self, keys: bytes) -> None:
        self.sock.sendall(keys)


def main() -> int:
    keyfray, drop, *options = sys.argv[1:]
    with open(os.path.join(drop, "EXITINFO.BBS"), "wb") as f:
        f.write(exit_info("Pat Caller", 45))
    ours, theirs = socket.socketpair()
    env = {k: v for k, v in os.environ.items() if k != "DOOR_LINK"}
    env["RA"] = drop
    door = subprocess.Popen(
        [keyfray, f"/L:fd:{theirs.fileno()}", f"/D:{drop}", *options],
        pass_fds=[theirs.fileno()], start_new_session=True, env=env,
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    theirs.close()
    caller = Caller(ours)
    try:
        caller.wait_for(rb"bEAM mE bACK, nOW!!")
        caller.pending = b""
        caller.type(b"\r")  # item 1: the single game
        word = caller.wait_for(rb"\x1b\[0;37m\x1b\[40m\x1b\[\d+;\d+H([A-Z][A-Z ]*) ").group(1)
        caller.type(b"\x1b")  # give up
        caller.wait_for(rb"SCORE: 0")
        caller.type(b"\r")
        caller.wait_for(rb"bEAM mE bACK, nOW!!")
        caller.type(b"\x1b[A\r")  # up from item 1 to item 6, the exit
        caller.wait_for(rb"Thanx for using KEYFRAY")
        code = door.wait(timeout=60)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
    print(word.decode("ascii"))
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
