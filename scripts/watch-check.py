#!/usr/bin/env python3
"""ern-batch --watch from outside: started on a working folder, reports delivered as an hour of
a working day brings them, compressed into a minute or two, then an idle minute, then a stop.

    scripts/watch-check.py [--short] [--wine WINE] [--writer WRITER] PROGRAM

    PROGRAM       ern-batch (Linux), or ern-batch.exe with --wine (the Wine loader to run it)
    --writer      the slow writer (default: tests/ern-slow-writer of PROGRAM's build)
    --short       the same timeline in about twenty seconds, a settle time of 0.5 s, five seconds
                  of idling (what scripts/test.sh runs)
    --idle S      seconds of idling measured (default 60; --short: 5)
    --keep        keep the scratch folder (printed at the end)

The timeline, in the folder's "ОТЧЕТЫ": a report copied in; one written slowly, held open by its
writer for several seconds; one written under another name and renamed in (as transfers do); one
replaced by a rename over it before it settled, and one rewritten in place; one whose name the
archive "ОТЧЕТЫ\\Старые" holds already; a new exchange's passport added, then reports with its
calls; a burst of reports renamed in at once. Then it checks:

  - every record line of every archived report in the output files exactly once, and the output
    files equal, line for line, those of ordinary ern-batch runs over the same reports (before and
    after the passport came);
  - each archived report is the bytes delivered last, and was processed once; the colliding report
    is still pending, the archive's file of its name untouched, its error said once;
  - each report archived within a few seconds of its completion (the settle time and 3 s);
  - less than 0.1 s of processor time over the idle minute (/proc/PID/stat), and nothing printed;
  - the stop: exit status 0, no lock, no journal.
Prints what it measured; exits 1 on the first check that fails.
"""

import argparse
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
REPORTS = "ОТЧЕТЫ"
ARCHIVE = "Старые"
OUTPUTS = "Новые"
COLLIDING = "повтор.rpt"
TICKS = os.sysconf("SC_CLK_TCK")


def fail(message):
    print("watch-check.py: FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def records(data):
    """The record lines of report bytes, by the reading rules: lines end at CR LF or a lone CR,
    the text ends at the first end mark (26); a line of 27 or more bytes with "." at bytes 3 and
    6 is a record."""
    data = data.split(b"\x1a", 1)[0]
    lines = re.split(b"\r\n|\r", data)
    return [line for line in lines if len(line) >= 27 and line[2:3] == b"." and line[5:6] == b"."]


def outputs(folder):
    """Each output file's record lines, sorted: {name: [lines]}."""
    news = folder / REPORTS / OUTPUTS
    return {p.name: sorted(records(p.read_bytes())) for p in sorted(news.iterdir())}


def cpu_seconds(pid):
    fields = (pathlib.Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1]).split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


class Watcher:
    """The program under test, started in the background, its output into files."""

    def __init__(self, program, wine, folder, settle, work):
        self.out_path = work / "watch.out"
        self.err_path = work / "watch.err"
        args = [program, "--watch", "--mode", "both", "--settle", str(settle),
                os.path.relpath(folder, work)]
        if wine:
            args = [wine] + args
        self.process = subprocess.Popen(
            args, stdin=subprocess.DEVNULL, stdout=open(self.out_path, "wb"),
            stderr=open(self.err_path, "wb"), cwd=work)
        self.wine = wine
        self.program = program

    def pid(self):
        """The process that runs the program (under Wine, the Windows process's own)."""
        if not self.wine:
            return self.process.pid
        for entry in pathlib.Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                cmdline = (entry / "cmdline").read_bytes().split(b"\0")
            except OSError:
                continue
            if any(part.endswith(b"ern-batch.exe") for part in cmdline) and b"--watch" in cmdline:
                return int(entry.name)
        fail("no process of %s under Wine" % self.program)

    def out(self):
        return self.out_path.read_text(encoding="utf-8", errors="replace")

    def err(self):
        return self.err_path.read_text(encoding="utf-8", errors="replace")

    def stop(self):
        # A person's Ctrl+C under Wine (Wine makes it the console's CTRL_C_EVENT); systemd's
        # SIGTERM on Linux.
        os.kill(self.pid(), signal.SIGINT if self.wine else signal.SIGTERM)
        try:
            return self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the watcher did not end within two minutes of the stop")


class ArchiveClock:
    """Looks at "ОТЧЕТЫ\\Старые" every 50 ms and notes when each name first shows there."""

    def __init__(self, folder):
        self.archive = folder / REPORTS / ARCHIVE
        self.seen = {}
        self.running = True
        self.thread = threading.Thread(target=self.look, daemon=True)
        self.thread.start()

    def look(self):
        while self.running:
            now = time.monotonic()
            for name in os.listdir(self.archive):
                self.seen.setdefault(name, now)
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join()


def wait_for(what, condition, limit=120):
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() > deadline:
            fail("waited %d s for %s" % (limit, what))
        time.sleep(0.05)


def main():
    ap = argparse.ArgumentParser(description="ern-batch --watch from outside.")
    ap.add_argument("program")
    ap.add_argument("--wine")
    ap.add_argument("--writer")
    ap.add_argument("--short", action="store_true")
    ap.add_argument("--idle", type=float)
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    program = str(pathlib.Path(a.program).resolve())
    # The slow writer of the same build: <build>/tests/ern-slow-writer beside <build>/batch/.
    suffix = ".exe" if program.endswith(".exe") else ""
    writer = a.writer or str(pathlib.Path(program).parent.parent / "tests" /
                             ("ern-slow-writer" + suffix))
    if not os.path.exists(writer):
        fail("no slow writer %s (the target ern-slow-writer of the build)" % writer)
    settle = 0.5 if a.short else 2.0
    pace = 0.25 if a.short else 1.0  # the timeline's seconds
    idle = a.idle if a.idle is not None else (5.0 if a.short else 60.0)

    work = pathlib.Path(tempfile.mkdtemp(prefix="ern-watch-check-"))
    source = work / "source"
    subprocess.run([sys.executable, str(ROOT / "scripts/gen-workfolder.py"), str(source),
                    "--exchanges", "12", "--reports", "14", "--size", "2" if a.short else "6",
                    "--dates", "4", "--unknown", "2", "--seed", "11"],
                   check=True, stdout=subprocess.DEVNULL)
    folder = work / "рабочая папка"
    staging = work / "приход"  # the transfers' own folder, on the same file system
    staging.mkdir()
    shutil.copytree(source, folder)
    delivered = sorted((source / REPORTS).glob("*.rpt"))
    for path in (folder / REPORTS).glob("*.rpt"):
        path.unlink()
    # The exchange whose passport comes later: its calls go to "АТС nnnnn" until then.
    exchanges = sorted(p for p in source.iterdir() if (p / "pasport.dat").exists())
    late_exchange = exchanges[-1]
    shutil.rmtree(folder / late_exchange.name)
    late_site = re.search(rb"Site=([^\r\n]*)", (late_exchange / "pasport.dat").read_bytes())
    late_site = late_site.group(1).decode("cp1251")
    # The archive holds the name of a report that comes: that one stays pending.
    colliding_old = b"archived long ago\r\n"
    (folder / REPORTS / ARCHIVE / COLLIDING).write_bytes(colliding_old)

    before, after = delivered[:6], delivered[6:]
    finals = {}  # name: the bytes delivered last
    completed = {}  # name: when its delivery was complete

    def done(name, data):
        finals[name] = data
        completed[name] = time.monotonic()

    watcher = Watcher(program, a.wine, folder, settle, work)
    clock = ArchiveClock(folder)
    try:
        wait_for("the watcher's start", lambda: "Найдено АТС" in watcher.out(), 60)
        started = time.monotonic()

        def at(t):
            delay = started + t * pace - time.monotonic()
            if delay > 0:
                time.sleep(delay)

        # Copied in: written at once, closed.
        at(1)
        data = before[0].read_bytes()
        (folder / REPORTS / before[0].name).write_bytes(data)
        done(before[0].name, data)

        # Written slowly, held open throughout (a modem line), beside everything else: by a
        # native program, whose open the system's sharing sees (Wine sees only Windows ones).
        slow = before[1]
        parts = 20
        hold = 2.5 * pace + settle  # held open after its last part longer than the settle time
        at(2)
        writer_args = [writer, os.path.relpath(slow, work),
                       os.path.relpath(folder / REPORTS / slow.name, work),
                       str(parts), str(int(500 * pace)), str(int(1000 * hold))]
        slow_writer = subprocess.Popen([a.wine] + writer_args if a.wine else writer_args,
                                       stdout=subprocess.PIPE, text=True, cwd=work)
        slow_failure = []

        def watch_slow_writer():
            if slow_writer.stdout.readline().strip() != "written":
                slow_failure.append("the slow writer did not write")
                return
            time.sleep(hold - 0.5 * pace)
            if (folder / REPORTS / ARCHIVE / slow.name).exists():
                slow_failure.append("%s was taken while its writer held it open" % slow.name)
            slow_writer.wait()
            done(slow.name, slow.read_bytes())

        writer_thread = threading.Thread(target=watch_slow_writer)
        writer_thread.start()

        # Written under another name and renamed in.
        at(4)
        data = before[2].read_bytes()
        (staging / (before[2].name + ".part")).write_bytes(data)
        os.rename(staging / (before[2].name + ".part"), folder / REPORTS / before[2].name)
        done(before[2].name, data)

        # A first, cut version, replaced by a rename over it before it settled.
        at(5)
        data = before[3].read_bytes()
        (folder / REPORTS / before[3].name).write_bytes(data[: len(data) // 3])
        (staging / before[3].name).write_bytes(data)
        at(5 + settle / pace / 3)
        os.replace(staging / before[3].name, folder / REPORTS / before[3].name)
        done(before[3].name, data)

        # A first, cut version, rewritten in place.
        at(6)
        data = before[4].read_bytes()
        (folder / REPORTS / before[4].name).write_bytes(data[: len(data) // 2])
        at(6 + settle / pace / 3)
        (folder / REPORTS / before[4].name).write_bytes(data)
        done(before[4].name, data)

        # The name the archive holds.
        at(7)
        colliding = before[5].read_bytes()
        (folder / REPORTS / COLLIDING).write_bytes(colliding)

        writer_thread.join()
        if slow_failure:
            fail(slow_failure[0])
        at(15)
        wait_for("the first reports archived",
                 lambda: all((folder / REPORTS / ARCHIVE / p.name).exists() for p in before[:5]))
        # A new exchange: its passport.
        shutil.copytree(late_exchange, folder / late_exchange.name)
        wait_for("the passport read", lambda: late_site + " : " in watcher.out(), 60)

        # Its calls, one report after another.
        for i, path in enumerate(after[:4]):
            at(20 + 2 * i)
            data = path.read_bytes()
            (folder / REPORTS / path.name).write_bytes(data)
            done(path.name, data)

        # A burst, renamed in at once.
        at(30)
        for path in after[4:]:
            shutil.copyfile(path, staging / path.name)
        for path in after[4:]:
            os.rename(staging / path.name, folder / REPORTS / path.name)
            done(path.name, path.read_bytes())

        wait_for("every report archived", lambda: all(
            (folder / REPORTS / ARCHIVE / name).exists() for name in finals))
        # The last run over: no lock, and the log still for two settle times.
        last = [watcher.out(), time.monotonic()]

        def quiet():
            now = watcher.out()
            if now != last[0]:
                last[:] = [now, time.monotonic()]
            return (not (folder / REPORTS / ".lock").exists() and
                    time.monotonic() - last[1] > 2 * settle)

        wait_for("the last run's end", quiet, 60)
        timeline = time.monotonic() - started

        # Idle: no report comes.
        pid = watcher.pid()
        time.sleep(0.5)
        printed = watcher.out()
        cpu_before = cpu_seconds(pid)
        time.sleep(idle)
        idle_cpu = cpu_seconds(pid) - cpu_before
        idle_printed = watcher.out()[len(printed):] + ""
        status = watcher.stop()
    finally:
        clock.stop()
        if watcher.process.poll() is None:
            watcher.process.kill()

    out, err = watcher.out(), watcher.err()
    if status != 0:
        fail("exit status %d after the stop\n%s" % (status, err))
    # The message and the path, then a line for the clerk; said once.
    expected_error = "I/O error 183.\nОТЧЕТЫ\\%s\n" % COLLIDING
    if not err.startswith(expected_error) or err.count("I/O error") != 1:
        fail("standard error is not the one error of %s:\n%s\nthe log:\n%s" % (COLLIDING, err, out))
    if idle_printed:
        fail("printed while idle:\n" + idle_printed)
    if idle_cpu >= 0.1:
        fail("%.2f s of processor time over %.0f s of idling" % (idle_cpu, idle))
    for leftover in (".lock", ".journal"):
        if (folder / REPORTS / leftover).exists():
            fail("left in ОТЧЕТЫ: " + leftover)
    if (folder / REPORTS / COLLIDING).read_bytes() != colliding:
        fail("the colliding report is not pending as it came")
    if (folder / REPORTS / ARCHIVE / COLLIDING).read_bytes() != colliding_old:
        fail("the archive's file of the colliding name changed")
    pending = sorted(p.name for p in (folder / REPORTS).glob("*.rpt"))
    if pending != [COLLIDING]:
        fail("pending: %s" % pending)
    for name, data in finals.items():
        if (folder / REPORTS / ARCHIVE / name).read_bytes() != data:
            fail("%s archived with other bytes than delivered last" % name)
        count = out.count("----- Обработка %s\n" % name)
        if count != 1:
            fail("%s processed %d times" % (name, count))
    if out.count("----- Обработка %s\n" % COLLIDING) != 1:
        fail("%s tried %d times" % (COLLIDING, out.count("----- Обработка %s\n" % COLLIDING)))

    # Every record line of every archived report exactly once.
    want = sorted(line for name in finals for line in records(finals[name]))
    got = sorted(line for lines in outputs(folder).values() for line in lines)
    if want != got:
        fail("the output files hold %d record lines, the archived reports %d" % (len(got), len(want)))

    # The same as ordinary runs over the same reports: the first ones before the passport came,
    # the rest after.
    reference = work / "ordinary"
    shutil.copytree(source, reference)
    for path in (reference / REPORTS).glob("*.rpt"):
        path.unlink()
    shutil.rmtree(reference / late_exchange.name)
    for phase, names in ((1, [p.name for p in before[:5]]), (2, [p.name for p in after])):
        if phase == 2:
            shutil.copytree(late_exchange, reference / late_exchange.name)
        for name in names:
            (reference / REPORTS / name).write_bytes(finals[name])
        args = [program, "--mode", "both", os.path.relpath(reference, work)]
        run = subprocess.run([a.wine] + args if a.wine else args, capture_output=True, cwd=work)
        if run.returncode != 0:
            fail("the ordinary run failed: " + run.stderr.decode(errors="replace"))
    if outputs(reference) != outputs(folder):
        fail("the output files differ from those of ordinary runs over the same reports")

    # Each archived within the settle time and 3 s of its completion.
    delays = {name: clock.seen[name] - completed[name] for name in finals}
    slowest = max(delays, key=delays.get)
    if delays[slowest] > settle + 3:
        fail("%s archived %.1f s after its completion" % (slowest, delays[slowest]))

    runs = out.count("===== ") - 2  # the start and the passport's reading head the others
    print("watch-check.py: %s%s" % ("(short) " if a.short else "", program))
    print("  %d reports delivered over %.0f s (settle time %.1f s), %d runs, %d record lines"
          % (len(finals) + 1, timeline, settle, runs, len(want)))
    print("  every record line once; the output files equal those of ordinary runs")
    print("  archived %.1f to %.1f s after completion (slowest: %s)"
          % (min(delays.values()), delays[slowest], slowest))
    print("  %s pending, its error said once; the new exchange %s read before its calls"
          % (COLLIDING, late_site))
    print("  idle %.0f s: %.3f s of processor time, nothing printed" % (idle, idle_cpu))
    print("  stopped: status 0, no lock, no journal")
    if a.keep:
        print("  kept: %s" % work)
    else:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
