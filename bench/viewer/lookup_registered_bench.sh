#!/usr/bin/env bash
# The terminal look-up over every registered dictionary, beside the look-up
# in one data file, all figures from one run:
#  1. whole processes: a word in the three dictionaries of a settings file
#     (a hanja-sized one, 460,000 and 2,000,000 entries) against the same
#     word in the 2,000,000-entry data file alone, alternating (proc_bench);
#  2. peak memory of both (/usr/bin/time -v);
#  3. in process: the same two, and a prefix listing of 50 headwords in
#     one file and in all three (lookup_inprocess_bench).
#
#   bench/viewer/lookup_registered_bench.sh BUILD_DIR [WORK_DIR] [RUNS]
#
# BUILD_DIR must hold an optimised build of make_bench_text, sendaki,
# sendalo-lookup, proc_bench and lookup_inprocess_bench.
set -euo pipefail

build=$(cd "${1:?usage: lookup_registered_bench.sh BUILD_DIR [WORK_DIR] [RUNS]}" && pwd)
work=${2:-/tmp/senda-lookup-registered-bench}
runs=${3:-1000}
mkdir -p "$work"
cd "$work"

lookup=$build/viewer/lookup/sendalo-lookup
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# name:entries; the first is the size of a hanja dictionary.
for item in hanja:4000 mid:460000 big:2000000; do
  name=${item%%:*} entries=${item##*:}
  if [ ! -s "$name.sdd" ] || [ "$(cat "$name.entries" 2>/dev/null)" != "$entries" ]; then
    echo "== generating $entries entries ($name) and converting them"
    "$build/bench/make_bench_text" "$name.txt" "$entries" >/dev/null
    "$build/converter/sendaki" convert "$name.txt" >/dev/null
    echo "$entries" > "$name.entries"
  fi
done

# The viewer's settings file (UTF-16 LE, LF line ends) with the three.
{
  printf '[COMMON]\nDIC_COUNT=3\n'
  n=0
  for name in hanja mid big; do
    printf '[DIC%d]\nDIC_NAME=%s\nDIC_PATH=%s\nDIC_INDEX=%s.sdx\nDIC_DATA=%s.sdd\n' "$n" "$name" "$work" "$name" "$name"
    n=$((n + 1))
  done
} | iconv -f UTF-8 -t UTF-16LE > sendalo.ini
export SENDALO_INI=$work/sendalo.ini
echo "== registered:"
"$lookup" --list-dicts

# Words: headwords of entries spread over the big text. One per line, UTF-8.
iconv -f CP949 -t UTF-8 big.txt |
  awk -v step=5001 'BEGIN { blank = 1 }
    { sub(/\r$/, "") }
    /^[ \t\v\f]*$/ { blank = 1; next }
    blank { n++; if (n % step == 0) { sub(/[ \t]+$/, ""); print } blank = 0 }' > present.txt
echo "== $(wc -l < present.txt) words"

echo
echo "== whole process, $runs runs each, alternating"
for w in $(head -20 present.txt); do "$lookup" "$w" >/dev/null 2>&1 || true; done # warm the page cache
"$build/bench/viewer/proc_bench" present.txt "$runs" registered "$lookup {}" \
  one-file "$lookup {} $work/big.sdd"
echo "-- the look-up's own start-up (--version reads no file)"
"$build/bench/viewer/proc_bench" present.txt "$runs" registered "$lookup {}" \
  version "$lookup --version"
echo "-- the cost of starting any process here"
"$build/bench/viewer/proc_bench" present.txt "$runs" registered "$lookup {}" \
  /bin/true "/bin/true {}"

echo
echo "== peak memory (/usr/bin/time -v)"
word=$(sed -n 7p present.txt)
printf 'registered, three dictionaries: '
/usr/bin/time -v "$lookup" "$word" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 " KB" }'
printf 'one file: '
/usr/bin/time -v "$lookup" "$word" big.sdd 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 " KB" }'
printf 'registered, prefix listing of 50: '
/usr/bin/time -v "$lookup" --list 50 "${word:0:1}*" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 " KB" }'

echo
echo "== in process, $runs runs each, taking turns"
"$build/bench/viewer/lookup_inprocess_bench" present.txt big.sdd "$runs"
