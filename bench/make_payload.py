#!/usr/bin/env python3
"""Writes a benchmark payload: the same bytes for the same arguments.

  make_payload.py small FOLDER   2,000 files of 1 to 64 KiB in 20 folders
  make_payload.py large FOLDER   4 files of 64 MiB
  make_payload.py huge FOLDER    4 files of 256 MiB (1 GiB; on request only)

Half of the 4 KiB blocks are random bytes and half are text, so a
compressing installer has something to gain and something it cannot.
"""
import os
import random
import sys

BLOCK = 4096
WORDS = ("key token device driver provider certificate store install folder "
         "setup service security hardware module signature version package").split()


def writer(rng, corpus):
    def write(path, size):
        with open(path, "wb") as f:
            left = size
            while left > 0:
                n = min(BLOCK, left)
                if rng.random() < 0.5:
                    f.write(rng.randbytes(n))
                else:
                    at = rng.randrange(len(corpus) - n)
                    f.write(corpus[at:at + n])
                left -= n
    return write


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("small", "large", "huge"):
        sys.exit("usage: make_payload.py small|large|huge FOLDER")
    kind, root = sys.argv[1], sys.argv[2]
    rng = random.Random({"small": 17, "large": 64, "huge": 256}[kind])
    corpus = " ".join(rng.choice(WORDS) for _ in range(200000)).encode()
    write = writer(rng, corpus)
    os.makedirs(root)
    if kind == "small":
        for d in range(20):
            folder = os.path.join(root, "dir%02d" % d)
            os.mkdir(folder)
            for i in range(100):
                write(os.path.join(folder, "file%03d.bin" % i), rng.randint(1024, 65536))
    else:
        size = (64 if kind == "large" else 256) << 20
        for i in range(4):
            write(os.path.join(root, "%s%d.bin" % (kind, i)), size)


if __name__ == "__main__":
    main()
