#!/usr/bin/env bash
# The word search's benchmark, all figures from one run:
#  1. in process: FindWord + FillList of 20 lines, index reads per search,
#     and the reading of a 4 KB entry (search_bench);
#  2. the terminal look-up as a whole process against a console dictionary
#     program on the same entries (sdcv on a dictionary made by tabfile from
#     the same text after iconv to UTF-8), side by side, and peak memory.
#
#   bench/viewer/lookup_bench.sh BUILD_DIR [WORK_DIR] [ENTRIES] [RUNS]
#
# BUILD_DIR must hold a Release build of make_bench_text, sendaki,
# sendalo-lookup, search_bench and proc_bench. The peer is optional: without
# sdcv and stardict-tools only our figures are given.
set -euo pipefail

build=$(cd "${1:?usage: lookup_bench.sh BUILD_DIR [WORK_DIR] [ENTRIES] [RUNS]}" && pwd)
work=${2:-/tmp/senda-lookup-bench}
entries=${3:-2000000}
runs=${4:-1000}
mkdir -p "$work"
cd "$work"

lookup=$build/viewer/lookup/sendalo-lookup
tabfile=/usr/lib/stardict-tools/tabfile
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export HOME=$work/home # sdcv keeps its settings and caches under HOME
mkdir -p "$HOME"

if [ ! -s dic.sdd ] || [ "$(cat dic.entries 2>/dev/null)" != "$entries" ]; then
  echo "== generating $entries entries and converting them"
  "$build/bench/make_bench_text" dic.txt "$entries" >/dev/null
  "$build/converter/sendaki" convert dic.txt >/dev/null
  echo "$entries" > dic.entries
  rm -rf peer
fi

# Words: headwords of entries spread over the text (present), and the same
# with letters added (absent). One per line, UTF-8.
iconv -f CP949 -t UTF-8 dic.txt |
  awk -v step=$((entries / 400 + 1)) 'BEGIN { blank = 1 }
    { sub(/\r$/, "") }
    /^[ \t\v\f]*$/ { blank = 1; next }
    blank { n++; if (n % step == 0) { sub(/[ \t]+$/, ""); print } blank = 0 }' > present.txt
sed 's/$/qzx/' present.txt > absent.txt

have_peer=0
if command -v sdcv >/dev/null && [ -x "$tabfile" ]; then
  have_peer=1
  if [ ! -s peer/dz/dic.idx ]; then
    echo "== building the peer's dictionary (iconv, tabfile)"
    mkdir -p peer/dz peer/plain
    # The same entries: the headword key, a tab, the body lines joined by \n.
    iconv -f CP949 -t UTF-8 dic.txt |
      awk 'BEGIN { blank = 1 }
        { sub(/\r$/, "") }
        /^[ \t\v\f]*$/ { if (key != "") print key "\t" def; key = ""; def = ""; blank = 1; next }
        blank { key = $0; sub(/[ \t]+$/, "", key); def = ""; blank = 0; next }
        { def = (def == "" ? "" : def "\\n") $0 }
        END { if (key != "") print key "\t" def }' > peer/dz/dic.tab
    "$tabfile" peer/dz/dic.tab >/dev/null 2>&1
    rm peer/dz/dic.tab
    # tabfile compresses the text when dictzip is there; an uncompressed copy
    # is the peer's best case.
    cp peer/dz/dic.ifo peer/dz/dic.idx peer/plain/
    if [ -f peer/dz/dic.dict.dz ]; then
      gzip -dc peer/dz/dic.dict.dz > peer/plain/dic.dict
    else
      cp peer/dz/dic.dict peer/plain/dic.dict
    fi
  fi
  # sdcv writes an offset cache on its first run: let it, before timing.
  for d in dz plain; do sdcv -n -e --data-dir "$work/peer/$d" "$(head -1 present.txt)" >/dev/null 2>&1 || true; done
fi

echo
echo "== in process ($entries entries)"
"$build/bench/viewer/search_bench" dic.sdd 10000 2>&1 | grep -v XDG_RUNTIME_DIR

echo
echo "== whole process, $runs runs each, alternating"
# Warm the page cache for both.
for w in $(head -20 present.txt); do "$lookup" "$w" dic.sdd >/dev/null 2>&1 || true; done
if [ $have_peer = 1 ]; then
  echo "-- present words, peer's dictionary as tabfile made it"
  "$build/bench/viewer/proc_bench" present.txt "$runs" sendalo-lookup "$lookup {} $work/dic.sdd" \
    sdcv "sdcv -n -e --data-dir $work/peer/dz {}"
  echo "-- present words, peer's text uncompressed"
  "$build/bench/viewer/proc_bench" present.txt "$runs" sendalo-lookup "$lookup {} $work/dic.sdd" \
    sdcv "sdcv -n -e --data-dir $work/peer/plain {}"
  echo "-- absent words"
  "$build/bench/viewer/proc_bench" absent.txt "$runs" sendalo-lookup "$lookup {} $work/dic.sdd" \
    sdcv "sdcv -n -e --data-dir $work/peer/plain {}"
else
  echo "(sdcv or stardict-tools missing: our figures only)"
fi
echo "-- the cost of starting any process here"
"$build/bench/viewer/proc_bench" present.txt "$runs" sendalo-lookup "$lookup {} $work/dic.sdd" \
  /bin/true "/bin/true {}"

echo
echo "== peak memory (/usr/bin/time -v)"
word=$(sed -n 7p present.txt)
printf 'sendalo-lookup: '
/usr/bin/time -v "$lookup" "$word" dic.sdd 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 " KB" }'
printf 'sendalo-lookup --list 20: '
/usr/bin/time -v "$lookup" --list 20 "$word" dic.sdd 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 " KB" }'
if [ $have_peer = 1 ]; then
  printf 'sdcv: '
  /usr/bin/time -v sdcv -n -e --data-dir "$work/peer/plain" "$word" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 " KB" }'
fi
