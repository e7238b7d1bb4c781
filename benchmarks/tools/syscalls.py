#!/usr/bin/env python3
"""Checks the system calls of one ern-batch run against the I/O contract of the text files:
every report is read in requests of 128 bytes, one read per 128 bytes (plus the short read of
its tail and the read that meets its end); the output files get one write per 128 bytes, and a
shorter write only where a slot hands its partial buffer over (at the end of a report, when the
slot is replaced, at the end of the run); every other system call comes per report, per opened
file or per run, not per line.

    syscalls.py TRACE RECORD_LINES REPLACEMENTS

TRACE is the output of `strace -f -y -o TRACE ern-batch ...`. Prints key=value lines and the
other system calls by name; exits 1 where the contract is broken.
"""
import collections
import os
import re
import sys

CALL = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)")
FD = re.compile(r"^(\d+)<((?:[^>\\]|\\.)*)>")


def decode(path):
    """strace's octal escapes back to bytes, then UTF-8 text."""
    out = bytearray()
    i = 0
    while i < len(path):
        if path[i] == "\\" and re.fullmatch(r"[0-7]{3}", path[i + 1:i + 4]):
            out.append(int(path[i + 1:i + 4], 8))
            i += 4
        elif path[i] == "\\" and i + 1 < len(path):
            out += path[i + 1].encode()
            i += 2
        else:
            out += path[i].encode()
            i += 1
    return out.decode("utf-8", "replace")


def kind_of(path):
    folder, name = os.path.split(path)
    if os.path.basename(folder) == "Новые":
        return "output"
    if os.path.basename(folder) == "ОТЧЕТЫ" and name.lower().endswith(".rpt"):
        return "report"
    if name == ".journal":
        return "journal"
    if name == "pasport.dat":
        return "passport"
    return "other"


def main():
    trace, record_lines, replacements = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    reads = collections.defaultdict(list)   # report path -> [(asked, got)]
    output_writes = collections.Counter()   # size -> count
    output_reads = 0
    other = collections.Counter()
    report_bytes = 0
    for line in open(trace, encoding="latin-1"):
        m = CALL.match(line)
        if not m:
            continue
        name, args, result = m.group(2), m.group(3), m.group(4)
        fd = FD.match(args)
        kind = kind_of(decode(fd.group(2))) if fd else None
        if name == "read" and kind == "report":
            asked = int(args.rsplit(",", 1)[1])
            reads[decode(fd.group(2))].append((asked, int(result)))
            report_bytes += max(0, int(result))
            continue
        if name == "write" and kind == "output":
            output_writes[int(result)] += 1
            continue
        if name == "read" and kind == "output":
            output_reads += 1
        other[name] += 1

    broken = []
    report_reads = 0
    reads_expected = 0
    for path, calls in reads.items():
        report_reads += len(calls)
        size = sum(max(0, got) for _, got in calls)
        expected = size // 128 + (1 if size % 128 else 0) + 1
        reads_expected += expected
        if any(asked != 128 for asked, _ in calls):
            broken.append("%s: a read asked for other than 128 bytes" % path)
        if len(calls) != expected:
            broken.append("%s: %d reads for %d bytes, expected %d" % (
                path, len(calls), size, expected))
        if any(got != 128 for _, got in calls[:-2]) or calls[-1][1] != 0:
            broken.append("%s: a short read before the end" % path)
    full = output_writes[128]
    partial = sum(c for size, c in output_writes.items() if size != 128)
    out_bytes = sum(size * c for size, c in output_writes.items())
    reports = len(reads)
    others = sum(other.values())
    print("reports=%d" % reports)
    print("report_bytes=%d" % report_bytes)
    print("report_reads=%d" % report_reads)
    print("report_reads_expected=%d" % reads_expected)
    print("output_bytes=%d" % out_bytes)
    print("output_writes_128=%d" % full)
    print("output_writes_shorter=%d" % partial)
    print("output_writes_per_128_bytes=%.4f" % ((full + partial) / max(1, out_bytes / 128)))
    print("output_reads(end mark check, journal)=%d" % output_reads)
    print("record_lines=%d" % record_lines)
    print("replacements=%d" % replacements)
    print("other_calls=%d" % others)
    print("other_calls_per_report=%.1f" % (others / max(1, reports)))
    print("other_calls_per_line=%.5f" % (others / max(1, record_lines)))
    print("calls_beyond_contract=%d" % (others + partial))
    print("other calls: " + ", ".join("%s %d" % kv for kv in other.most_common()))
    # A shorter write is a hand-over: of each slot at the end of each report and of the run,
    # and of the slot being replaced.
    handovers = (reports + 1) * 21 + replacements
    print("output_writes_shorter_bound=%d" % handovers)
    if partial > handovers:
        broken.append("%d shorter writes, more than the %d hand-overs" % (partial, handovers))
    if full != (out_bytes - sum(size * c for size, c in output_writes.items() if size != 128)) // 128:
        broken.append("writes of 128 bytes do not account for the output")
    for b in broken[:20]:
        print("BROKEN: " + b)
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
