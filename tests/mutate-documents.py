#!/usr/bin/env python3
"""Writes COUNT documents into OUT_DIR, each a copy of one of the given DjVu
documents with one change of the kind that breaks a reader: a byte flipped,
a chunk's size moved, the document cut short, bytes put in, or a name that
a page includes changed. The same SEED gives the same documents.
Usage: mutate-documents.py SEED COUNT OUT_DIR DOCUMENT..."""
import os
import random
import re
import sys

# Chunks whose size fields are worth moving.
CHUNK = re.compile(rb"(FORM|DIRM|NAVM|INFO|INCL|Sjbz|Djbz|ANTz|ANTa|TXTz|TXTa|BG44|FG44|FGbz|TH44|Smmr)")


def mutate(rng, data):
    data = bytearray(data)
    kind = rng.randrange(5)
    chunks = [m.start() for m in CHUNK.finditer(data) if m.start() + 8 <= len(data)]
    if kind == 0 and data:
        at = rng.randrange(len(data))
        data[at] ^= 1 << rng.randrange(8)
    elif kind == 1 and chunks:
        at = rng.choice(chunks) + 4
        size = int.from_bytes(data[at:at + 4], "big")
        size = max(0, min(0xFFFFFFFF, size + rng.choice([-9, -2, -1, 1, 2, 9, 1000, -size])))
        data[at:at + 4] = size.to_bytes(4, "big")
    elif kind == 2 and len(data) > 16:
        del data[rng.randrange(16, len(data)):]
    elif kind == 3:
        at = rng.randrange(len(data) + 1)
        data[at:at] = bytes(rng.randrange(256) for _ in range(rng.choice([1, 2, 8])))
    else:
        includes = [m.start() for m in re.finditer(rb"INCL", data) if m.start() + 9 <= len(data)]
        if includes:
            at = rng.choice(includes) + 8
            data[at] = ord(rng.choice("apq0"))
        elif data:
            data[rng.randrange(len(data))] = rng.randrange(256)
    return bytes(data)


def main():
    seed, count, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    documents = [open(path, "rb").read() for path in sys.argv[4:]]
    rng = random.Random(seed)
    for number in range(count):
        with open(os.path.join(out, "mutated-%04d.djvu" % number), "wb") as document:
            document.write(mutate(rng, rng.choice(documents)))


if __name__ == "__main__":
    main()
