#!/usr/bin/env python3
"""An independent reader of recording files ("KVC "), written from the file's
layout tables alone: it shares no code with the recording library.

    kvc_check.py FILE OUTDIR

Walks the head, every record up to 40 + D, the TIME block, the INDX block and
"OVER", and checks that they agree: every index entry points at a record head
of its own stream with that record's time and flag, every record of an
indexed stream has its entry, TIME offsets lie on record boundaries and come
in order. The payloads of each stream of kind 0 or 5 are written, without
their 8- or 3-byte video frame head, to OUTDIR/stream_<kind>_<seq>.h264.

Prints one line for the file and one per stream; exits 1 with "error: ..." at
the first fault.
"""
import os
import struct
import sys

INDEXED = {0, 5, 6, 7}
VIDEO_OUT = {0, 5}


def fail(message):
    print("error: " + message)
    sys.exit(1)


def u32(data, at):
    if at + 4 > len(data):
        fail("file ends inside a number at %d" % at)
    return struct.unpack_from("<I", data, at)[0]


def tag(data, at, expected):
    if data[at:at + 4] != expected:
        fail("expected %r at %d, found %r" % (expected, at, data[at:at + 4]))


def main():
    if len(sys.argv) != 3:
        fail("usage: kvc_check.py FILE OUTDIR")
    path, outdir = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()

    # Head.
    if len(data) < 40:
        fail("shorter than the head")
    tag(data, 0, b"KVC ")
    if u32(data, 28) != len(data):
        fail("file length %d at offset 28, real length %d" % (u32(data, 28), len(data)))
    tag(data, 32, b"DATA")
    d = u32(data, 36)
    data_end = 40 + d
    if data_end > len(data):
        fail("data length %d runs past the file" % d)

    # Records.
    records = {}  # offset -> (kind, flag, seq, source, sub, time, length)
    order = []
    at = 40
    while at < data_end:
        if at + 20 > data_end:
            fail("record head at %d runs past the data area" % at)
        kind, flag, seq, source, sub, time, length = struct.unpack_from("<BBHIIIi", data, at)
        if length < 0 or at + 20 + length > data_end:
            fail("record at %d has length %d" % (at, length))
        if kind in (2, 3, 4) and length != 0:
            fail("record of kind %d at %d carries a payload" % (kind, at))
        if kind == 2 and (flag, seq, sub) != (0, 0, 0):
            fail("time mark at %d has fields besides its offset and time" % at)
        records[at] = (kind, flag, seq, source, sub, time, length)
        order.append(at)
        at += 20 + length
    if at != data_end:
        fail("records end at %d, not at 40 + D = %d" % (at, data_end))
    boundaries = set(order) | {data_end}

    # TIME block.
    tag(data, data_end, b"TIME")
    n = u32(data, data_end + 4)
    times = []
    for i in range(n):
        time, offset = struct.unpack_from("<II", data, data_end + 8 + 8 * i)
        if offset not in boundaries:
            fail("TIME entry %d: offset %d is not a record boundary" % (i, offset))
        if times and (offset < times[-1][1] or time < times[-1][0]):
            fail("TIME entry %d out of order" % i)
        times.append((time, offset))
    if n < 2:
        fail("fewer than two TIME entries")

    # INDX block.
    index_at = data_end + 8 + 8 * n
    tag(data, index_at, b"INDX")
    m = u32(data, index_at + 4)
    index_length = u32(data, index_at + 8)
    at = index_at + 12
    streams = []
    for s in range(m):
        tag(data, at, b"INDX")
        if at + 32 > len(data):
            fail("stream block %d cut" % s)
        kind, reserved, seq, source, sub, start, end, block_length = struct.unpack_from("<BBHIIIII", data, at + 4)
        count = u32(data, at + 28)
        if reserved != 0:
            fail("stream block %d: reserved byte %d" % (s, reserved))
        if block_length != 32 + 12 * count:
            fail("stream block %d: length %d for %d entries" % (s, block_length, count))
        if start > end:
            fail("stream block %d ends before it starts" % s)
        entries = []
        for e in range(count):
            offset, time, flag = struct.unpack_from("<III", data, at + 32 + 12 * e)
            head = records.get(offset)
            if head is None:
                fail("stream %d entry %d: offset %d is not a record head" % (s, e, offset))
            if (head[0], head[2], head[3], head[4]) != (kind, seq, source, sub):
                fail("stream %d entry %d points at a record of another stream" % (s, e))
            if head[5] != time or head[1] != flag:
                fail("stream %d entry %d: time or flag differs from its record" % (s, e))
            if entries and offset <= entries[-1][0]:
                fail("stream %d entry %d out of record order" % (s, e))
            entries.append((offset, time, flag))
        streams.append(dict(kind=kind, seq=seq, source=source, sub=sub, entries=entries))
        at += block_length
    if index_length != at - index_at:
        fail("INDX length %d, blocks take %d" % (index_length, at - index_at))
    tag(data, at, b"OVER")
    if at + 4 != len(data):
        fail("%d bytes after OVER" % (len(data) - at - 4))

    # Every stream opened in the data has its block; every record of an
    # indexed stream has its entry.
    opened = [(r[1], r[2], r[3], r[4]) for r in (records[o] for o in order) if r[0] == 3]
    if opened != [(s["kind"], s["seq"], s["source"], s["sub"]) for s in streams]:
        fail("stream-open records and stream blocks differ")
    os.makedirs(outdir, exist_ok=True)
    print("file records=%d time_entries=%d streams=%d total_time=%d" %
          (len(order), n, m, times[-1][0] - times[0][0]))
    for s in streams:
        key = (s["kind"], s["seq"], s["source"], s["sub"])
        own = [o for o in order if (records[o][0], records[o][2], records[o][3], records[o][4]) == key]
        if s["kind"] in INDEXED and own != [e[0] for e in s["entries"]]:
            fail("stream kind %d seq %d: records and index entries differ" % (s["kind"], s["seq"]))
        keys = ",".join(str(i) for i, e in enumerate(s["entries"]) if e[2] != 0)
        out = "-"
        if s["kind"] in VIDEO_OUT:
            out = os.path.join(outdir, "stream_%d_%d.h264" % (s["kind"], s["seq"]))
            with open(out, "wb") as f:
                for o in own:
                    payload = data[o + 20:o + 20 + records[o][6]]
                    f.write(payload[8 if payload[0] else 3:])
        if s["kind"] == 1:
            for o in own:
                payload = data[o + 20:o + 20 + records[o][6]]
                if len(payload) < 8 or payload[-1] != 0xF0:
                    fail("audio record at %d is no audio packet" % o)
        print("stream kind=%d seq=%d source=%d sub=%d entries=%d records=%d keys=%s out=%s" %
              (s["kind"], s["seq"], s["source"], s["sub"], len(s["entries"]), len(own), keys or "-", out))


main()
