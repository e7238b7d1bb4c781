#!/usr/bin/env python3
"""The report run as a user would write it in Python, for comparison with ern-batch: the same
record filter, the same keys (the first exchange in listing order whose Number1 or Number2
first occurs at column 23, else "АТС " and columns 23-27; the call date; or both), every line
appended with CR LF to ОТЧЕТЫ/Новые/<key>.rpt, then the report moved to ОТЧЕТЫ/Старые/.

    sort.py exchange|date|both   (in the working folder)
"""
import os
import sys


def register():
    exchanges = []
    for folder in os.listdir("."):
        try:
            with open(os.path.join(folder, "pasport.dat"), "rb") as f:
                lines = f.read().split(b"\r\n")
        except OSError:
            continue
        fields = {}
        for line in lines:
            key, eq, value = line.partition(b"=")
            if eq:
                fields[key] = value
        site = fields.get(b"Site", b"")
        if site:
            numbers = [n for n in (fields.get(b"Number1"), fields.get(b"Number2")) if n]
            exchanges.append((site, numbers))
    return exchanges


def main():
    mode = sys.argv[1]
    exchanges = register()
    fallback = "АТС ".encode("cp1251")
    out = {}
    reports = "ОТЧЕТЫ"
    for name in os.listdir(reports):
        path = os.path.join(reports, name)
        if not name.lower().endswith(".rpt") or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            for line in f:
                line = line[:-2] if line.endswith(b"\r\n") else line
                if len(line) < 27 or line[2:3] != b"." or line[5:6] != b".":
                    continue
                if mode != "date":
                    key = None
                    for site, numbers in exchanges:
                        for n in numbers:
                            if line.find(n) == 22:
                                key = site
                                break
                        if key is not None:
                            break
                    if key is None:
                        key = fallback + line[22:27]
                    if mode == "both":
                        key = key + b" " + line[:10]
                else:
                    key = line[:10]
                f_out = out.get(key)
                if f_out is None:
                    f_out = out[key] = open(os.path.join(reports, "Новые",
                                                         key.decode("cp1251") + ".rpt"), "ab")
                f_out.write(line + b"\r\n")
        os.rename(path, os.path.join(reports, "Старые", name))
    for f_out in out.values():
        f_out.close()


if __name__ == "__main__":
    main()
