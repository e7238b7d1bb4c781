#!/usr/bin/env python3
"""Reports that other programs change around a run, tried from outside on an ern-batch binary.

Every record line of every report is unique; after each run (and a rerun) every record line of
every archived report must be in the outputs exactly once and no line of a pending report there,
and every report must end archived once nothing writes it.

    scripts/check-changing-reports.py BUILD/batch/ern-batch [CASE ...]

Cases: growing (a writer still appending as the run starts), replaced (a report renamed over
during the run), fifo (a pipe named like a report), passport (a passport that cannot be read),
crash-copy (a run killed among its moves, the folder copied with cp -a), crash-putback (a run
killed at its third move, the first archived report put back by hand), fulldisk (a 1 MiB tmpfs at
26 fill levels; needs root). Linux only; prints one line a case and ends with status 1 where any
case failed.
"""
import os
import re
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

R, NEW, OLD = "ОТЧЕТЫ", os.path.join("ОТЧЕТЫ", "Новые"), os.path.join("ОТЧЕТЫ", "Старые")
ID = re.compile(rb"L(\d{8})")
counter = [0]


def lines(n, date="01.02.2024"):
    out = b""
    for _ in range(n):
        counter[0] += 1
        out += ("%s L%08d x 12345 call record\r\n" % (date, counter[0])).encode()
    return out


def folder():
    work = tempfile.mkdtemp(prefix="ern-check-")
    for d in (R, NEW, OLD):
        os.makedirs(os.path.join(work, d), exist_ok=True)
    return work


def ids_in(path):
    with open(path, "rb") as f:
        return ID.findall(f.read())


def check(work, all_archived):
    """Problems of the folder, as text; empty where it holds."""
    problems = []
    out = {}
    for name in os.listdir(os.path.join(work, NEW)):
        for i in ids_in(os.path.join(work, NEW, name)):
            out[i] = out.get(i, 0) + 1
    archived = set()
    for name in os.listdir(os.path.join(work, OLD)):
        archived.update(ids_in(os.path.join(work, OLD, name)))
    pending = set()
    for name in os.listdir(os.path.join(work, R)):
        p = os.path.join(work, R, name)
        if name.endswith(".rpt") and stat.S_ISREG(os.stat(p).st_mode):
            pending.update(ids_in(p))
    twice = sorted(i for i, n in out.items() if n > 1)
    lost = sorted(i for i in archived if out.get(i, 0) == 0)
    early = sorted(i for i in pending - archived if i in out)
    if twice:
        problems.append("%d lines twice" % len(twice))
    if lost:
        problems.append("%d archived lines missing" % len(lost))
    if early:
        problems.append("%d lines of pending reports in the outputs" % len(early))
    if all_archived and pending:
        problems.append("%d lines still pending" % len(pending))
    if os.path.exists(os.path.join(work, R, ".journal")):
        problems.append("a journal left")
    return problems


def run(program, work, env=None, prefix=(), timeout=60):
    """The run's result; a run still going after timeout seconds is killed (status -9)."""
    try:
        return subprocess.run(list(prefix) + [program, "--mode", "date", work],
                              capture_output=True, env=env, timeout=timeout)
    except subprocess.TimeoutExpired as e:
        return subprocess.CompletedProcess(e.cmd, -9, e.stdout or b"", b"hung, killed")


def case_growing(program):
    work = folder()
    path = os.path.join(work, R, "growing.rpt")
    stop = threading.Event()

    def writer():
        with open(path, "ab", buffering=0) as f:
            for _ in range(3000):
                f.write(lines(1))
                time.sleep(0.001)
        stop.set()

    t = threading.Thread(target=writer)
    t.start()
    time.sleep(0.3)
    first = run(program, work)
    problems = check(work, False)
    t.join()
    run(program, work)
    problems += check(work, True)
    return work, problems, "first run status %d" % first.returncode


def first_listed(path):
    for entry in os.scandir(path):
        if entry.name.endswith(".rpt"):
            return entry.name
    return None


def case_replaced(program):
    work = folder()
    for i in range(250):
        with open(os.path.join(work, R, "rep%05d.rpt" % i), "wb") as f:
            f.write(lines(40))
    target = first_listed(os.path.join(work, R))
    proc = subprocess.Popen([program, "--mode", "date", work], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    # Once the run has begun to write outputs it has read the listing's first report; the batch
    # of 250 reports moves them all at its end.
    while proc.poll() is None and not os.listdir(os.path.join(work, NEW)):
        time.sleep(0.0005)
    too_late = bool(os.listdir(os.path.join(work, OLD)))
    tmp = os.path.join(work, R, "new.tmp")
    with open(tmp, "wb") as f:
        f.write(lines(5, "02.02.2024"))
    replaced = True
    try:
        os.rename(tmp, os.path.join(work, R, target))
    except OSError:
        replaced = False
    proc.wait()
    problems = check(work, False)
    run(program, work)
    problems += check(work, True)
    if too_late:
        problems.append("the batch was archived before the replacement: give it more reports")
    return work, problems, "replaced during the run: %s" % replaced


def case_fifo(program):
    work = folder()
    fifo = os.path.join(work, R, "pipe.rpt")
    os.mkfifo(fifo)
    with open(os.path.join(work, R, "a.rpt"), "wb") as f:
        f.write(lines(100))
    end = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
    data = lines(5000)
    written = 0
    try:
        while written < len(data):
            written += os.write(end, data[written:written + 4096])
    except BlockingIOError:
        pass
    first = run(program, work)
    left = b""
    try:
        while True:
            chunk = os.read(end, 65536)
            if not chunk:
                break
            left += chunk
    except BlockingIOError:
        pass
    os.close(end)
    problems = check(work, False)
    if len(left) != written:
        problems.append("%d of %d bytes read from the pipe" % (written - len(left), written))
    os.remove(fifo)
    run(program, work)
    problems += check(work, True)
    return work, problems, "status %d: %s" % (first.returncode, first.stderr.decode().strip())


def case_passport(program):
    work = folder()
    for name, number in (("Север", "12345"), ("Юг", "54321")):
        os.makedirs(os.path.join(work, name))
        with open(os.path.join(work, name, "pasport.dat"), "wb") as f:
            f.write(("Site=%s\r\nCell=100\r\nNumber1=%s\r\n" % (name, number)).encode("cp1251"))
    # A passport that is there but cannot be opened, also by root: a socket in its place (an open
    # of it fails, as one without the right to read it does for an ordinary user).
    os.remove(os.path.join(work, "Юг", "pasport.dat"))
    sock = socket.socket(socket.AF_UNIX)
    sock.bind(os.path.join(work, "Юг", "pasport.dat"))
    with open(os.path.join(work, R, "a.rpt"), "wb") as f:
        f.write(lines(3))
    result = run(program, work)
    log = result.stdout.decode()
    problems = check(work, True)
    if "Юг" not in log:
        problems.append("the log does not name the passport that could not be opened")
    sock.close()
    return work, problems, log.splitlines()[0:3]


def strace_kill(program, work, call, when):
    if shutil.which("strace") is None:
        raise RuntimeError("strace is missing")
    return run(program, work, prefix=("strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                      "inject=%s:signal=KILL:when=%d" % (call, when)))


def case_crash_copy(program):
    work = folder()
    for i in range(5):
        with open(os.path.join(work, R, "r%d.rpt" % i), "wb") as f:
            f.write(lines(3))
    strace_kill(program, work, "renameat2", 3)
    copy = work + "-copy"
    subprocess.run(["cp", "-a", work, copy], check=True)
    run(program, copy)
    run(program, copy)
    return copy, check(copy, True), ""


def case_crash_putback(program):
    work = folder()
    for i in range(5):
        with open(os.path.join(work, R, "r%d.rpt" % i), "wb") as f:
            f.write(lines(30))
    # The run takes the reports in the listing's order; the first of them it archived goes back.
    order = [e.name for e in os.scandir(os.path.join(work, R)) if e.name.endswith(".rpt")]
    strace_kill(program, work, "renameat2", 3)
    archived = [name for name in order if os.path.exists(os.path.join(work, OLD, name))]
    if archived:
        os.rename(os.path.join(work, OLD, archived[0]), os.path.join(work, R, archived[0]))
    run(program, work)
    run(program, work)
    return work, check(work, True), "archived before the kill: %s, put back: %s" % (
        archived, archived[:1])


def case_fulldisk(program):
    if os.geteuid() != 0:
        return None, [], "skipped: needs root to mount a tmpfs"
    base = tempfile.mkdtemp(prefix="ern-disk-")
    failures = []
    failed_runs = 0
    for level in range(26):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "ern-check", base], check=True)
        try:
            work = os.path.join(base, "w")
            for d in (R, NEW, OLD):
                os.makedirs(os.path.join(work, d), exist_ok=True)
            for i in range(27):
                with open(os.path.join(work, R, "r%02d.rpt" % i), "wb") as f:
                    for d in range(1, 29):
                        f.write(lines(2, "%02d.01.2024" % d))
            for d in range(1, 29, 3):
                with open(os.path.join(work, NEW, "%02d.01.2024.rpt" % d), "wb") as f:
                    f.write(b"old\r\n\x1a" + b"m" * 40)
            st = os.statvfs(base)
            free = st.f_bavail * st.f_frsize
            leave = free * level // 26
            with open(os.path.join(base, "filler"), "wb") as f:
                try:
                    f.write(b"f" * max(0, free - leave - 4096))
                except OSError:
                    pass
            first = run(program, work)
            failed_runs += first.returncode != 0
            problems = check(work, False)
            os.remove(os.path.join(base, "filler"))
            run(program, work)
            problems += check(work, True)
            if problems:
                failures.append("level %d: %s" % (level, ", ".join(problems)))
        finally:
            subprocess.run(["umount", base], check=True)
    os.rmdir(base)
    return None, failures, "%d of 26 first runs failed on the full disk" % failed_runs


CASES = {"growing": case_growing, "replaced": case_replaced, "fifo": case_fifo,
         "passport": case_passport, "crash-copy": case_crash_copy,
         "crash-putback": case_crash_putback, "fulldisk": case_fulldisk}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or list(CASES)
    bad = 0
    for name in names:
        work, problems, info = CASES[name](program)
        verdict = "ok" if not problems else "FAILED: " + "; ".join(problems)
        print("%-14s %s (%s)" % (name, verdict, info))
        bad += bool(problems)
        if work and not problems:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
