#!/usr/bin/env bash
# Checks that this build writes code page 949 dictionaries byte for byte as an
# earlier commit's build does: the sample, generated texts (one small, one
# large enough for the scan on several threads), the same texts in UTF-8 and
# UTF-16 (both byte orders, with a byte-order mark) read by the default rule,
# and tab-separated lists imported (this build with --store cp949, the other
# as its default). The earlier commit is built, the command line only, in a
# temporary folder that is removed afterwards.
#
#   bench/same_bytes.sh [BUILD_DIR] [REV]     # REV: default 0727808
set -euo pipefail
build=${1:-build}
rev=${2:-0727808}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
sendaki=$build/converter/sendaki
generate=$build/bench/make_bench_text
for tool in "$sendaki" "$generate" iconv; do
  command -v "$tool" >/dev/null || [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done
sendaki=$(realpath "$sendaki")

work=$(mktemp -d "${TMPDIR:-/tmp}/sendaki-same-XXXXXX")
trap 'rm -rf "$work"' EXIT
git -C "$repo" archive "$rev" | tar -x -C "$work" --one-top-level=old
cmake -S "$work/old" -B "$work/old-build" -DCMAKE_BUILD_TYPE=Release -DSENDA_GUI=OFF >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$work/old-build" -j "${JOBS:-4}" --target sendaki >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log" >&2; exit 1; }
old=$work/old-build/converter/sendaki

texts=$work/texts
mkdir -p "$texts"
cp "$repo/samples/sample.txt" "$texts/sample.txt"
"$generate" "$texts/small.txt" 20000 >/dev/null
"$generate" "$texts/large.txt" 300000 7 >/dev/null # several MB: the scan on several threads
for name in sample small; do
  iconv -f CP949 -t UTF-8 "$texts/$name.txt" >"$texts/$name-utf8.txt"
  { printf '\xEF\xBB\xBF'; cat "$texts/$name-utf8.txt"; } >"$texts/$name-utf8bom.txt"
  { printf '\xFF\xFE'; iconv -f CP949 -t UTF-16LE "$texts/$name.txt"; } >"$texts/$name-utf16le.txt"
  { printf '\xFE\xFF'; iconv -f CP949 -t UTF-16BE "$texts/$name.txt"; } >"$texts/$name-utf16be.txt"
  # The entries as a list: headword, tab, the body's lines joined by \n.
  iconv -f CP949 -t UTF-8 "$texts/$name.txt" | tr -d '\r' |
    awk 'BEGIN { RS = ""; FS = "\n" } { d = ""; for (i = 2; i <= NF; ++i) d = d (i > 2 ? "\\n" : "") $i; print $1 "\t" d }' \
      >"$texts/$name-list.tsv"
done
iconv -f CP949 -t UTF-8 "$texts/large.txt" >"$texts/large-utf8.txt"

failed=0
compare() { # NAME ARGS...: the same command line of both builds, then their files
  local name=$1 kind=$2 input=$3
  shift 3
  mkdir -p "$work/new/$name" "$work/old/$name-out"
  "$sendaki" "$kind" "$input" --data "$work/new/$name/d.sdd" --index "$work/new/$name/d.sdx" "$@" >/dev/null
  if [ "$kind" = import ]; then
    "$old" import "$input" --data "$work/old/$name-out/d.sdd" --index "$work/old/$name-out/d.sdx" >/dev/null
  else
    "$old" convert "$input" --data "$work/old/$name-out/d.sdd" --index "$work/old/$name-out/d.sdx" >/dev/null
  fi
  local bytes
  bytes=$(stat -c %s "$work/new/$name/d.sdd")
  if cmp -s "$work/new/$name/d.sdd" "$work/old/$name-out/d.sdd" && cmp -s "$work/new/$name/d.sdx" "$work/old/$name-out/d.sdx"; then
    printf 'same   %-22s %10d bytes, %7d records\n' "$name" "$bytes" $(($(stat -c %s "$work/new/$name/d.sdx") / 4))
  else
    printf 'DIFFER %-22s\n' "$name"
    failed=1
  fi
}
for text in "$texts"/*.txt; do
  compare "$(basename "$text" .txt)" convert "$text"
done
for list in "$texts"/*.tsv; do
  compare "$(basename "$list" .tsv)" import "$list" --store cp949
done
[ "$failed" = 0 ] && echo "every code page 949 dictionary as $rev writes it" || { echo "some differ" >&2; exit 1; }
