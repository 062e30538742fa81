#!/usr/bin/env python3
# Writes the seed inputs of the packed_records fuzz target into fuzz/corpus/packed_records/.
# Input layout: flags (1 byte: 1 = make changes, 2 = commit them, 0x80 = 8-byte key and first follow),
# key (1 byte) and first position (1 byte: 0-3 times 4096), the length of ids (2 bytes), ids, texts.
# Usage: python3 fuzz/corpus/packed_records.py
import os
import struct

def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7f) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)

def zigzag(v):
    return (v << 1) ^ (v >> 63) if v >= 0 else ((-v) << 1) - 1

def run(gap, count, first_id, step):
    return varint(gap) + varint(count) + varint(zigzag(first_id)) + varint(zigzag(step))

def text(t):
    return varint(0) if t is None else varint(len(t) + 1) + t

def seed(flags, key, first, ids, texts):
    head = bytes([flags])
    if flags & 0x80:
        head += struct.pack(">qq", key, first)
    else:
        head += bytes([key, first])
    return head + struct.pack(">H", len(ids)) + ids + texts

seeds = {
    "three-cells": seed(0, 3, 0, run(0, 3, 1, 1), text(b"a") + text(b"") + text(b"xyz")),
    "two-runs-falling-ids": seed(1, 2, 1, run(2, 2, 50, -1) + run(3, 1, 7, 0), text(b"12") + text(None) + text(b"3,5")),
    "nulls-changed-and-kept": seed(3, 0, 0, run(0, 4, 10, 2), text(None) * 4),
    "ids-only": seed(1, 9, 2, run(0, 2, 5, 1), b""),
    "last-position": seed(1, 1, 3, run(4095, 1, 99, 0), text(b"end")),
    "cut-varint": seed(0, 4, 0, run(0, 2, 1, 1)[:-1] + b"\xff", text(b"a") + text(b"b")),
    "run-past-the-record": seed(1, 5, 0, run(0, 1 << 30, 1, 1), text(b"a")),
    "gap-past-the-record": seed(0, 5, 0, run(5000, 1, 1, 1), text(b"a")),
    "ids-below-one": seed(1, 6, 0, run(0, 3, 1, -1), text(b"a") * 3),
    "ids-overflowing": seed(0, 6, 0, run(0, 3, (1 << 63) - 2, 1 << 62), text(b"a") * 3),
    "texts-too-short": seed(1, 2, 0, run(0, 3, 1, 1), text(b"a") + varint(40) + b"xy"),
    "texts-left-over": seed(0, 2, 0, run(0, 1, 1, 1), text(b"a") + b"junk"),
    "any-key-and-first": seed(0x81, -5, (1 << 62) + 3, run(0, 2, 1, 1), text(b"a") + text(b"b")),
    "first-near-the-end": seed(0x81, 3, (1 << 63) - 10, run(0, 2, 1, 1), text(b"a") + text(b"b")),
}
folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "packed_records")
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
