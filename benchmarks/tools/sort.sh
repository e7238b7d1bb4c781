#!/bin/sh
# The report run as a user would write it with the shell and awk, for comparison with ern-batch:
# the passports (converted to UTF-8 for the file names) give the register in listing order; awk
# applies the same record filter and keys and appends every line with CR LF to
# ОТЧЕТЫ/Новые/<key>.rpt; then the reports are moved to ОТЧЕТЫ/Старые/.
#
#   sort.sh exchange|date|both   (in the working folder)
#
# Reports are taken in the order of the folder listing (as ern-batch takes them), and names are
# taken to hold no white space (as the generated folders' names do).
set -eu
mode=$1
register=$(mktemp)
trap 'rm -f "$register"' EXIT
for folder in $(ls -U); do
  [ -f "$folder/pasport.dat" ] || continue
  iconv -f cp1251 -t utf-8 "$folder/pasport.dat" | tr -d '\r' | awk -F= '
    $1 == "Site" { site = substr($0, 6) }
    $1 == "Number1" { n1 = $2 }
    $1 == "Number2" { n2 = $2 }
    END { if (site != "") printf "%s\t%s\t%s\n", n1, n2, site }'
done > "$register"
reports=$(ls -U ОТЧЕТЫ | grep -i '\.rpt$' | sed 's|^|ОТЧЕТЫ/|')
[ -n "$reports" ] || exit 0
LC_ALL=C awk -v mode="$mode" -v register="$register" '
  BEGIN {
    FS = "\t"
    while ((getline entry < register) > 0) {
      split(entry, f, "\t")
      count++; n1[count] = f[1]; n2[count] = f[2]; site[count] = f[3]
    }
    RS = "\r\n"; ORS = "\r\n"; FS = " "
    folder = "ОТЧЕТЫ/Новые/"
  }
  length($0) >= 27 && substr($0, 3, 1) == "." && substr($0, 6, 1) == "." {
    if (mode != "date") {
      key = ""
      for (i = 1; i <= count; i++) {
        if ((n1[i] != "" && index($0, n1[i]) == 23) || (n2[i] != "" && index($0, n2[i]) == 23)) {
          key = site[i]
          break
        }
      }
      if (key == "")
        key = "АТС " substr($0, 23, 5)
      if (mode == "both")
        key = key " " substr($0, 1, 10)
    } else {
      key = substr($0, 1, 10)
    }
    print > (folder key ".rpt")
  }' $reports
for report in $reports; do
  mv -n "$report" ОТЧЕТЫ/Старые/
done
