#!/usr/bin/env python3
"""Writes a working folder of realistic size for measurements: exchange folders with their
passports and pending reports in ОТЧЕТЫ. Deterministic for a seed: the same arguments give the
same bytes.

    scripts/gen-workfolder.py FOLDER [options]

    --exchanges E    exchanges in the register (1..101; default 101)
    --active A       exchanges that calls come from, spread over the register (default E)
    --unknown U      hundreds that no passport names: their calls get "АТС nnnnn" (default 1)
    --unknown-share  share of calls from those hundreds (default 0.03)
    --dates D        distinct call dates, consecutive days from 01.03.2024 (default 3)
    --reports R      report files (default 40)
    --report-dates N dates that each report covers (default: an even share of --dates); with
                     more, the reports' runs of dates overlap, each one N days long, starting
                     evenly over the dates
    --size MB        total size of the reports in MiB (default 200)
    --page N         record lines per printed page; each page starts with 5 header lines that
                     the record filter skips (default 100)
    --old-outputs N  files already in ОТЧЕТЫ\\Новые\\ (names no key takes; default 0)
    --seed S         (default 1)

Files are Windows-1251 with CR LF line ends; names on disk are UTF-8. Record lines are 80 to 120
bytes: the call date in columns 1-10, the hundred's number in columns 23-27. Within a report the
lines go by date and time, as an exchange prints them; each report covers a run of the dates.
Prints a summary (what the folder holds) as key=value lines.
"""

import argparse
import os
import pathlib
import random
import sys

PLACES = [
    "Северная", "Заречье", "Лесная поляна", "Центральная", "Озерная", "Речная", "Садовая",
    "Луговая", "Березовка", "Сосновка", "Дубки", "Ивановка", "Петровское", "Никольское",
    "Покровка", "Михайловка", "Александровка", "Воскресенское", "Рождествено", "Знаменка",
    "Каменка", "Белый Ключ", "Красный Яр", "Зеленый Бор", "Горки", "Липки", "Ольховка",
    "Рябиновка", "Вишневка", "Черемушки", "Заводская", "Вокзальная", "Школьная", "Полевая",
    "Степная", "Нагорная", "Набережная", "Мостовая", "Торговая", "Почтовая", "Новоселки",
    "Старая Деревня", "Верхний Луг", "Нижний Луг", "Яблоневка", "Калиновка", "Малиновка",
    "Ключи", "Родники", "Озерки", "Хутор Ясный", "Пристань", "Слобода", "Заозерье",
    "Подгорное", "Приречное", "Солнечная", "Лазурная", "Тихая", "Ветлуга",
]

KINDS = [("местный", 7, 0.3), ("междугор.", 11, 4.5), ("сотовый", 11, 2.1),
         ("справочн.", 3, 0.0)]
NOTES = ["", "тариф А", "тариф Б льгот.", "ночной", "выходной день", "по карте",
         "повторный вызов", "переадресация", "конференц-связь абонентов", "служебный"]

FIRST_DAY = (1, 3, 2024)  # 01.03.2024
MONTH_DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]  # 2024


def dates_from(count):
    day, month, year = FIRST_DAY
    out = []
    for _ in range(count):
        out.append("%02d.%02d.%04d" % (day, month, year))
        day += 1
        if day > MONTH_DAYS[month - 1]:
            day, month = 1, month + 1
            if month > 12:
                month, year = 1, year + 1
    return out


def site_names(count):
    names = []
    for i in range(count):
        base = PLACES[i % len(PLACES)]
        names.append(base if i < len(PLACES) else "%s %d" % (base, i // len(PLACES) + 1))
    return names


def make_exchanges(rng, count):
    """(folder, site, capacity, number1, number2 or None) for each exchange in register order."""
    numbers = rng.sample(range(20000, 98000, 7), 2 * count)
    out = []
    for i, site in enumerate(site_names(count)):
        capacity = rng.choice([50, 100, 150, 200])
        second = numbers[2 * i + 1] if capacity >= 150 else None
        out.append(("АТС_%03d_%s" % (i + 1, site.replace(" ", "_")), site, capacity,
                    numbers[2 * i], second))
    return out


def passport(site, capacity, number1, number2):
    lines = ["[АТС]", "Site=" + site, "Cell=%d" % capacity, "Number1=%d" % number1,
             "Number2=" + ("%d" % number2 if number2 is not None else "")]
    return ("\r\n".join(lines) + "\r\n").encode("cp1251")


class LineMaker:
    """Record lines: the date, the time, the hundred and a subscriber of it, then one of a few
    thousand random tails (dialled number, duration, kind, cost, trunk, note, filling), so that
    generating 200 MiB takes seconds, not minutes."""

    TAILS = 4096

    def __init__(self, rng, hundreds):
        self.rng = rng
        self.tails = [self.tail(hundreds) for _ in range(self.TAILS)]

    def dialled(self, kind, hundreds):
        rng = self.rng
        if kind == "междугор.":
            return "8" + rng.choice(["495", "812", "843", "861"]) + "%07d" % rng.randrange(10 ** 7)
        if kind == "сотовый":
            return "89" + "%09d" % rng.randrange(10 ** 9)
        if kind == "справочн.":
            return rng.choice(["01", "02", "03", "09"]) + "0"
        return rng.choice(hundreds) + "%02d" % rng.randrange(100)

    def tail(self, hundreds):
        """Columns 36 to the end, as Windows-1251 bytes with CR LF: a line of 80 to 120 bytes."""
        rng = self.rng
        kind, _, rate = KINDS[rng.randrange(4)]
        duration = rng.randrange(5, 120) if rate == 0.0 else rng.randrange(5, 1800)
        text = "  %-13s %02d:%02d:%02d  %-9s %8.2f" % (
            self.dialled(kind, hundreds), duration // 3600, duration % 3600 // 60,
            duration % 60, kind, duration / 60 * rate)
        # 79 bytes with the 35 in front; a trunk, a note and filling bring it to 80..120.
        if rng.randrange(2):
            text += " к%02d %s" % (rng.randrange(100), NOTES[rng.randrange(len(NOTES))])
        want = 80 - 35 + rng.randrange(41)
        if len(text) < want:
            text += " " * (want - len(text) - 1) + "."
        return text[:120 - 35].encode("cp1251") + b"\r\n"

    def line(self, date, seconds, hundred):
        """A record line with its CR LF: the date in columns 1-10, the hundred in 23-27."""
        rng = self.rng
        hh, rest = divmod(seconds, 3600)
        head = "%s %02d:%02d:%02d   %s %s%02d" % (
            date, hh, rest // 60, rest % 60, hundred, hundred, rng.randrange(100))
        return head.encode("ascii") + self.tails[rng.randrange(self.TAILS)]


def header(page, first_date, last_date):
    return [
        "            ВЕЛТ   Отчет о разговорах абонентов АТС                Лист %d" % page,
        "Период: %s - %s" % (first_date, last_date),
        "",
        "Дата       Время      Сотня Абонент  Набранный номер  Длит.   Вид        Сумма",
        "-" * 82,
    ]


def main():
    ap = argparse.ArgumentParser(description="Writes a working folder for measurements.")
    ap.add_argument("folder")
    ap.add_argument("--exchanges", type=int, default=101)
    ap.add_argument("--active", type=int)
    ap.add_argument("--unknown", type=int, default=1)
    ap.add_argument("--unknown-share", type=float, default=0.03)
    ap.add_argument("--dates", type=int, default=3)
    ap.add_argument("--reports", type=int, default=40)
    ap.add_argument("--report-dates", type=int)
    ap.add_argument("--size", type=float, default=200.0)
    ap.add_argument("--page", type=int, default=100)
    ap.add_argument("--old-outputs", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if not 1 <= a.exchanges <= 101:
        sys.exit("gen-workfolder.py: --exchanges must be 1..101")
    active = a.exchanges if a.active is None else a.active
    if a.report_dates is not None and not 1 <= a.report_dates <= a.dates:
        sys.exit("gen-workfolder.py: --report-dates must be 1..--dates")
    if not 0 <= active <= a.exchanges or a.dates < 1 or a.reports < 1 or a.page < 1:
        sys.exit("gen-workfolder.py: bad arguments")
    target = pathlib.Path(a.folder)
    if target.exists():
        sys.exit("gen-workfolder.py: %s exists already" % target)

    rng = random.Random(a.seed)
    exchanges = make_exchanges(rng, a.exchanges)
    used = set(n for e in exchanges for n in (e[3], e[4]) if n is not None)
    unknown = [n for n in range(99000, 99999, 13) if n not in used][: a.unknown]
    # The active exchanges are spread over the register, not bunched at its start.
    chosen = sorted(rng.sample(range(a.exchanges), active))
    hundreds = []
    for i in chosen:
        _, _, _, n1, n2 = exchanges[i]
        hundreds.append("%05d" % n1)
        if n2 is not None:
            hundreds.append("%05d" % n2)
    unknown_text = ["%05d" % n for n in unknown]
    if not hundreds and not unknown_text:
        sys.exit("gen-workfolder.py: no hundred for the calls")

    target.mkdir(parents=True)
    for folder, site, capacity, n1, n2 in exchanges:
        (target / folder).mkdir()
        (target / folder / "pasport.dat").write_bytes(passport(site, capacity, n1, n2))
    reports = target / "ОТЧЕТЫ"
    reports.mkdir()
    (reports / "Новые").mkdir()
    (reports / "Старые").mkdir()
    for i in range(a.old_outputs):
        (reports / "Новые" / ("архив_%05d.rpt" % i)).write_bytes(b"")

    dates = dates_from(a.dates)
    # Report r covers dates [first, last]: an even share of the days (several reports of one day
    # where there are more reports than days).
    per_report = max(1, int(a.size * 1024 * 1024 / a.reports))
    maker = LineMaker(rng, hundreds or unknown_text)
    total_bytes = records = record_bytes = other = 0
    for r in range(a.reports):
        if a.report_dates is None:
            first = r * a.dates // a.reports
            last = max(first, (r + 1) * a.dates // a.reports - 1)
        else:
            starts = a.dates - a.report_dates
            first = r * starts // max(1, a.reports - 1) if a.reports > 1 else 0
            last = first + a.report_dates - 1
        span = dates[first:last + 1]
        out = bytearray()
        lines_on_page = a.page  # a page header before the first record
        page = 0
        # Calls are spread evenly over the dates of the report, ordered by time within a date;
        # each date gets its share of the bytes (a record line is 82 to 122 bytes).
        per_date = max(1, per_report // len(span) // 80)
        for k, date in enumerate(span):
            budget = per_report * (k + 1) // len(span)
            moments = sorted(rng.randrange(6 * 3600, 23 * 3600) for _ in range(per_date))
            for seconds in moments:
                if len(out) >= budget:
                    break
                if lines_on_page == a.page:
                    page += 1
                    for h in header(page, span[0], span[-1]):
                        out += h.encode("cp1251") + b"\r\n"
                        other += 1
                    lines_on_page = 0
                if unknown_text and (not hundreds or rng.random() < a.unknown_share):
                    hundred = unknown_text[rng.randrange(len(unknown_text))]
                else:
                    hundred = hundreds[rng.randrange(len(hundreds))]
                record = maker.line(date, seconds, hundred)
                out += record
                records += 1
                record_bytes += len(record)
                lines_on_page += 1
        for h in ["-" * 82, "Итого по отчету: %d листов" % page, ""]:
            out += h.encode("cp1251") + b"\r\n"
            other += 1
        (reports / ("отчет_%04d.rpt" % (r + 1))).write_bytes(bytes(out))
        total_bytes += len(out)

    keys_exchange = len(chosen) + len(unknown_text)
    print("folder=%s" % os.fspath(target))
    print("exchanges=%d" % a.exchanges)
    print("active=%d" % len(chosen))
    print("unknown_hundreds=%d" % len(unknown_text))
    print("dates=%d" % a.dates)
    print("reports=%d" % a.reports)
    print("report_bytes=%d" % total_bytes)
    print("record_lines=%d" % records)
    print("record_bytes=%d" % record_bytes)
    print("other_lines=%d" % other)
    print("keys_exchange<=%d" % keys_exchange)
    print("keys_date=%d" % a.dates)
    print("keys_both<=%d" % (keys_exchange * a.dates))


if __name__ == "__main__":
    main()
