#!/usr/bin/env bash
# Times `sendaki convert` and `sendaki totext` against `cat` of the same file,
# side by side in one run (median of RUNS each, default 5, runs interleaved),
# and reports entries per second and the peak memory of each. Given another
# sendaki (an older build), it checks that both write the same bytes and
# times its `convert` in the same rounds. It also checks that the conversion
# on one core (one thread looks for the headwords) writes the same bytes as
# on all the cores it is given.
#
#   bench/convert.sh [BUILD_DIR] [ENTRIES] [OTHER_SENDAKI]
#   taskset -c 0,1 bench/convert.sh build 2000000 /tmp/old/sendaki   # on two cores
#   BODY_LINES=7 bench/convert.sh build 464000                       # longer entries
#
# The text (about 200 MB for 2 million entries, 87 MB for 464,000 of up to 7
# body lines) is generated into a temporary folder and removed afterwards.
set -euo pipefail
build=${1:-build}
entries=${2:-2000000}
other=${3:-}
runs=${RUNS:-5}
bodyLines=${BODY_LINES:-3}
sendaki=$build/converter/sendaki
generate=$build/bench/make_bench_text
for tool in "$sendaki" "$generate" /usr/bin/time ${other:+"$other"}; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/sendaki-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
text=$work/bench.txt
"$generate" "$text" "$entries" "$bodyLines" >"$work/generated"
keyBytes=$(awk '$1 == "key_bytes" { print $2 }' "$work/generated")
textBytes=$(stat -c %s "$text")
cat "$text" >/dev/null # into the page cache, as it is for every run below

# Seconds one command takes, from bash's own clock.
elapsed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peakKiB() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

catText() { cat "$text" >"$work/cat.txt"; }
convert() { "$sendaki" convert "$text" --data "$work/bench.sdd" --index "$work/bench.sdx"; }
catData() { cat "$work/bench.sdd" >"$work/cat.sdd"; }
totext() { "$sendaki" totext "$work/bench.sdd" --out "$work/back.txt"; }

otherConvert() { "$other" convert "$text" --data "$work/other.sdd" --index "$work/other.sdx"; }

convert >/dev/null
# The first core of those this script may use.
firstCore=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
taskset -c "$firstCore" "$sendaki" convert "$text" --data "$work/one.sdd" --index "$work/one.sdx" >/dev/null
cmp "$work/bench.sdd" "$work/one.sdd" && cmp "$work/bench.sdx" "$work/one.sdx" ||
  { echo "the conversion on one core wrote other files" >&2; exit 1; }
rm -f "$work/one.sdd" "$work/one.sdx"
if [ -n "$other" ]; then
  otherConvert >/dev/null
  cmp "$work/bench.sdd" "$work/other.sdd" && cmp "$work/bench.sdx" "$work/other.sdx" ||
    { echo "the two converters wrote different files" >&2; exit 1; }
fi
catTimes=() convertTimes=() catDataTimes=() totextTimes=() otherTimes=()
for ((i = 0; i < runs; i++)); do
  catTimes+=("$(elapsed catText)")
  # The two converters take turns going first.
  [ -z "$other" ] || ((i % 2 == 0)) || otherTimes+=("$(elapsed otherConvert)")
  convertTimes+=("$(elapsed convert)")
  [ -z "$other" ] || ((i % 2 == 1)) || otherTimes+=("$(elapsed otherConvert)")
  catDataTimes+=("$(elapsed catData)")
  totextTimes+=("$(elapsed totext)")
done
cmp -s "$text" "$work/back.txt" || { echo "totext did not give the text back" >&2; exit 1; }

catMedian=$(median "${catTimes[@]}")
convertMedian=$(median "${convertTimes[@]}")
catDataMedian=$(median "${catDataTimes[@]}")
totextMedian=$(median "${totextTimes[@]}")
otherMedian=$([ -z "$other" ] || median "${otherTimes[@]}")
convertPeak=$(peakKiB "$sendaki" convert "$text" --data "$work/bench.sdd" --index "$work/bench.sdx")
totextPeak=$(peakKiB "$sendaki" totext "$work/bench.sdd" --out "$work/back.txt")
records=$(($(stat -c %s "$work/bench.sdx") / 4))

awk -v n="$records" -v keys="$keyBytes" -v bytes="$textBytes" \
    -v cat="$catMedian" -v conv="$convertMedian" -v catd="$catDataMedian" -v tot="$totextMedian" \
    -v convPeak="$convertPeak" -v totPeak="$totextPeak" -v runs="$runs" -v other="$otherMedian" '
function verdict(ok) { return ok ? "ok" : "OVER" }
BEGIN {
  budget = (keys + 48 * n + 16 * 1024 * 1024) / 1024
  printf "text: %d bytes, %d entries, headword keys %d bytes\n", bytes, n, keys
  printf "median of %d runs, interleaved\n\n", runs
  printf "%-26s %9.3f s\n", "cat TEXT > OUT", cat
  printf "%-26s %9.3f s  %6.2f x cat  (target 2 x: %s)  %.0f entries/s\n", \
         "sendaki convert", conv, conv / cat, verdict(conv <= 2 * cat), n / conv
  printf "%-26s %9d KiB  budget %d KiB = keys + 48 B/entry + 16 MiB (%s)\n", \
         "  peak memory", convPeak, budget, verdict(convPeak <= budget)
  if (other != "")
    printf "%-26s %9.3f s  %6.2f x cat  new / other %.3f (same bytes)\n", "other sendaki convert", other, \
           other / cat, conv / other
  printf "\n"
  printf "%-26s %9.3f s\n", "cat DATA > OUT", catd
  printf "%-26s %9.3f s  %6.2f x cat  (target 1.5 x: %s)\n", \
         "sendaki totext", tot, tot / catd, verdict(tot <= 1.5 * catd)
  printf "%-26s %9d KiB\n", "  peak memory", totPeak
}'
