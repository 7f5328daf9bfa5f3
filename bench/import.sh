#!/usr/bin/env bash
# Times `sendaki import` of a dictionary-server dictionary (.index + .dict)
# against `sendaki convert` of the code page 949 text that the import makes
# of it, side by side in one run (median of RUNS each, default 5, runs
# interleaved), and reports their ratio and the peak memory of each. Two
# dictionaries of the same entries: one whose definitions lie in the order
# of its index (as for a dictionary made from a sorted source) and one whose
# index jumps about its .dict. Both imports must give the files the
# conversion of the text gives.
#
#   bench/import.sh [BUILD_DIR] [ENTRIES]
#
# The dictionaries (about 100 MB each for 460,000 entries, whose text is
# about 84 MB) are generated into a temporary folder and removed afterwards.
set -euo pipefail
build=${1:-build}
entries=${2:-460000}
runs=${RUNS:-5}
sendaki=$build/converter/sendaki
generate=$build/bench/make_bench_index
for tool in "$sendaki" "$generate" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/sendaki-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$generate" "$work/inorder" "$entries" >/dev/null
"$generate" "$work/shuffled" "$entries" shuffled >/dev/null
"$sendaki" import "$work/inorder.index" --data "$work/text.sdd" --index "$work/text.sdx" --text "$work/text.txt" >/dev/null
textBytes=$(stat -c %s "$work/text.txt")
cat "$work"/* >/dev/null # into the page cache, as for every run below

elapsed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Peak memory of a function above, run under /usr/bin/time by its own lines.
peakKiB() { /usr/bin/time -f %M bash -c "$(declare -f "$1"); sendaki='$sendaki' work='$work' $1" 2>&1 >/dev/null | tail -n 1; }

convert() { "$sendaki" convert "$work/text.txt" --data "$work/c.sdd" --index "$work/c.sdx"; }
importInOrder() { "$sendaki" import "$work/inorder.index" --data "$work/i.sdd" --index "$work/i.sdx"; }
importShuffled() { "$sendaki" import "$work/shuffled.index" --data "$work/s.sdd" --index "$work/s.sdx"; }

convert >/dev/null
importInOrder >/dev/null
importShuffled >/dev/null
cmp "$work/c.sdd" "$work/i.sdd" && cmp "$work/c.sdx" "$work/i.sdx" ||
  { echo "the import and the conversion of its text wrote different files" >&2; exit 1; }
records=$(($(stat -c %s "$work/c.sdx") / 4))
[ "$(($(stat -c %s "$work/s.sdx") / 4))" -eq "$records" ] ||
  { echo "the shuffled dictionary gave another number of entries" >&2; exit 1; }

convertTimes=() inOrderTimes=() shuffledTimes=()
for ((i = 0; i < runs; i++)); do
  # Each takes its turn to go first.
  case $((i % 3)) in
  0) convertTimes+=("$(elapsed convert)"); inOrderTimes+=("$(elapsed importInOrder)"); shuffledTimes+=("$(elapsed importShuffled)") ;;
  1) inOrderTimes+=("$(elapsed importInOrder)"); shuffledTimes+=("$(elapsed importShuffled)"); convertTimes+=("$(elapsed convert)") ;;
  2) shuffledTimes+=("$(elapsed importShuffled)"); convertTimes+=("$(elapsed convert)"); inOrderTimes+=("$(elapsed importInOrder)") ;;
  esac
done

awk -v n="$records" -v bytes="$textBytes" -v runs="$runs" \
    -v conv="$(median "${convertTimes[@]}")" -v ino="$(median "${inOrderTimes[@]}")" \
    -v shuf="$(median "${shuffledTimes[@]}")" -v convPeak="$(peakKiB convert)" \
    -v inoPeak="$(peakKiB importInOrder)" -v shufPeak="$(peakKiB importShuffled)" '
function verdict(ok) { return ok ? "ok" : "OVER" }
BEGIN {
  printf "dictionary: %d entries, its code page 949 text %d bytes\n", n, bytes
  printf "median of %d runs, interleaved\n\n", runs
  printf "%-34s %8.3f s  %9d KiB peak\n", "sendaki convert TEXT", conv, convPeak
  printf "%-34s %8.3f s  %9d KiB peak  %5.2f x convert (target 2 x: %s)\n", \
         "sendaki import (.dict in order)", ino, inoPeak, ino / conv, verdict(ino < 2 * conv)
  printf "%-34s %8.3f s  %9d KiB peak  %5.2f x convert (target 2 x: %s)\n", \
         "sendaki import (.dict shuffled)", shuf, shufPeak, shuf / conv, verdict(shuf < 2 * conv)
}'
