#!/usr/bin/env python3
"""Writes the sample working folder sample/: exchange folders with their passports and a few
pending reports in ОТЧЕТЫ. Deterministic: the same files on every run.

    scripts/make-sample.py            regenerates sample/ of this checkout
    scripts/make-sample.py FOLDER     writes a new sample working folder FOLDER (must not exist)

Files are Windows-1251 with CR LF line ends; names on disk are UTF-8.
"""

import pathlib
import random
import shutil
import sys

# Folder, passport lines. Capacities 50, 100, 150 and 200, and two passports that the discovery
# rejects: a capacity that does not exist and a missing installation-point name.
EXCHANGES = [
    ("Северная", ["Site=Северная", "Cell=50", "Number1=31150", "Number2="]),
    ("Заречье", ["Site=Заречье", "Cell=100", "Number1=31201", "Number2=0"]),
    ("Лесная", ["Site=Лесная поляна", "Cell=150", "Number1=31301", "Number2=31302"]),
    ("Центральная", ["Site=Центральная", "Cell=200", "Number1=31401", "Number2=31402"]),
    ("Озерная", ["Site=Озерная", "Cell=120", "Number1=31601", "Number2="]),
    ("Речная", ["Cell=100", "Number1=31701", "Number2="]),
]

# Hundreds that calls come from: those of the passports, that of the rejected Озерная, and two
# that no passport names (they go to the files "АТС nnnnn").
HUNDREDS = ["31150", "31201", "31301", "31302", "31401", "31402", "31601", "31999", "32050"]

KINDS = [("местный", 7), ("междугор.", 11), ("сотовый", 11), ("справочн.", 3)]

# Report name, call dates, number of calls.
REPORTS = [
    ("отчет_2024-03-01.rpt", ["01.03.2024"], 14),
    ("отчет_2024-03-02.rpt", ["02.03.2024"], 12),
    ("сводный_март.rpt", ["03.03.2024", "04.03.2024", "05.03.2024"], 18),
]


def dialled(rng, kind, length):
    if kind == "междугор.":
        return "8" + rng.choice(["495", "812", "843", "861"]) + "".join(
            rng.choice("0123456789") for _ in range(length - 4))
    if kind == "сотовый":
        return "89" + "".join(rng.choice("0123456789") for _ in range(length - 2))
    if kind == "справочн.":
        return rng.choice(["01", "02", "03", "09"]) + "0"[: length - 2]
    return rng.choice(HUNDREDS[:6]) + "".join(rng.choice("0123456789") for _ in range(length - 5))


def record(rng, date, seconds_of_day):
    """A call record: date in columns 1-10, the hundred in columns 23-27."""
    hundred = rng.choice(HUNDREDS)
    subscriber = hundred + "%02d" % rng.randrange(100)
    kind, length = rng.choice(KINDS)
    duration = rng.randrange(5, 120) if kind == "справочн." else rng.randrange(5, 1800)
    cost = duration / 60 * {"местный": 0.3, "междугор.": 4.5, "сотовый": 2.1, "справочн.": 0}[kind]
    hh, rest = divmod(seconds_of_day, 3600)
    line = "%s %02d:%02d:%02d   %s %s  %-13s %02d:%02d:%02d  %-9s %8.2f" % (
        date, hh, rest // 60, rest % 60, hundred, subscriber, dialled(rng, kind, length),
        duration // 3600, duration % 3600 // 60, duration % 60, kind, cost)
    return line, duration, cost


def report(rng, dates, calls):
    lines = [
        "            ВЕЛТ   Отчет о разговорах абонентов АТС",
        "Период: %s - %s" % (dates[0], dates[-1]),
        "",
        "Дата       Время      Сотня Абонент  Набранный номер  Длит.   Вид        Сумма",
        "-" * 82,
    ]
    total_duration = 0
    total_cost = 0.0
    per_day = [calls // len(dates) + (1 if i < calls % len(dates) else 0)
               for i in range(len(dates))]
    for date, count in zip(dates, per_day):
        if len(dates) > 1:
            lines.append("%s  Смена: дневная" % date)  # 26 characters: not a call record
        moments = sorted(rng.sample(range(7 * 3600, 22 * 3600), count))
        for moment in moments:
            line, duration, cost = record(rng, date, moment)
            lines.append(line)
            total_duration += duration
            total_cost += cost
    lines += [
        "-" * 82,
        "Итого разговоров: %d   общая длительность: %d:%02d:%02d   сумма: %.2f" % (
            calls, total_duration // 3600, total_duration % 3600 // 60, total_duration % 60,
            total_cost),
        "",
    ]
    return "\r\n".join(lines).encode("cp1251")


def write(folder):
    folder.mkdir(parents=True)
    for name, passport in EXCHANGES:
        (folder / name).mkdir()
        (folder / name / "pasport.dat").write_bytes(("\r\n".join(passport) + "\r\n").encode("cp1251"))
    (folder / "ОТЧЕТЫ").mkdir()
    rng = random.Random(20240301)
    for index, (name, dates, calls) in enumerate(REPORTS):
        content = report(rng, dates, calls)
        if index == len(REPORTS) - 1:
            content += b"\x1a"  # an old export program closes its files with an end mark
        (folder / "ОТЧЕТЫ" / name).write_bytes(content)


def main():
    if len(sys.argv) > 2:
        sys.exit("usage: make-sample.py [FOLDER]")
    if len(sys.argv) == 2:
        target = pathlib.Path(sys.argv[1])
        if target.exists():
            sys.exit("make-sample.py: %s exists already" % target)
    else:
        target = pathlib.Path(__file__).resolve().parent.parent / "sample"
        if target.exists():
            shutil.rmtree(target)
    write(target)


if __name__ == "__main__":
    main()
