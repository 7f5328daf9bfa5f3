#!/usr/bin/env bash
# The viewer's peak memory with a large and with a small dictionary open and
# searched: does it grow with the dictionary? Target: the medians within 2 MB.
#
#   bench/viewer/viewer_memory.sh BUILD_DIR [WORK_DIR] [RUNS]
#
# Generates a 2,000,000-entry and a 100-entry text with make_bench_text,
# converts both with sendaki, and runs viewer_memory (the viewer as main()
# starts it, driven by a scripted user on the offscreen platform) RUNS times
# on each, alternating. Each run gives its own getrusage figure and the one
# of /usr/bin/time -v, as a cross-check. BUILD_DIR must hold a Release build
# of make_bench_text, sendaki and viewer_memory.
set -euo pipefail

build=$(cd "${1:?usage: viewer_memory.sh BUILD_DIR [WORK_DIR] [RUNS]}" && pwd)
work=${2:-/tmp/senda-viewer-memory}
runs=${3:-5}
large=2000000
small=100
program=$build/bench/viewer/viewer_memory
[ -x /usr/bin/time ] || { echo "viewer_memory.sh: /usr/bin/time is needed (Debian package time)" >&2; exit 2; }
mkdir -p "$work"
cd "$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen

make_dictionary() { # TITLE ENTRIES
  if [ ! -s "$1.sdd" ] || [ ! -s "$1.sdx" ] || [ "$(cat "$1.entries" 2>/dev/null)" != "$2" ]; then
    echo "== generating $2 entries and converting them ($1)"
    "$build/bench/make_bench_text" "$1.txt" "$2" >/dev/null
    "$build/converter/sendaki" convert "$1.txt" >/dev/null
    echo "$2" > "$1.entries"
  fi
}
make_dictionary large $large
make_dictionary small $small

# Headwords of the small text, UTF-8. The generator is deterministic, so the
# small text is the start of the large one and both hold these words; the
# program checks that it finds them.
headwords() {
  iconv -f CP949 -t UTF-8 "$1" |
    awk 'BEGIN { blank = 1 }
      { sub(/\r$/, "") }
      /^[ \t\v\f]*$/ { blank = 1; next }
      blank { sub(/[ \t]+$/, ""); print; blank = 0 }'
}
hangul=$(headwords small.txt | LC_ALL=C grep -v '[ -~]' | head -1)
ascii=$(headwords small.txt | grep -E '^[a-z]+$' | head -1)
echo "== words: \"$hangul\" and \"$ascii\" (and each with letters added, absent)"

# One run; its figures "GETRUSAGE_KB TIME_KB" go to the file named, if any.
# A failed run stops the benchmark.
run_once() { # TITLE [RUNS_FILE]
  local out err
  out=$(mktemp) err=$(mktemp)
  if ! /usr/bin/time -v "$program" "$1.sdd" "$hangul" "$ascii" >"$out" 2>"$err"; then
    echo "viewer_memory.sh: the run on $1 failed:" >&2
    grep -v '^\s' "$err" >&2 || true
    cat "$out" >&2
    rm -f "$out" "$err"
    exit 1
  fi
  local own timed
  own=$(awk '$1 == "peak_rss_kb" { print $2 }' "$out")
  timed=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$err")
  rm -f "$out" "$err"
  if [ -n "${2:-}" ]; then
    echo "$own $timed" >> "$2"
    printf '  %-5s %8s KB %8s KB\n' "$1" "$own" "$timed"
  fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run of each first, not counted: font and file caches warm.
run_once large
run_once small

echo "== $runs runs each, alternating (KB: getrusage ru_maxrss, /usr/bin/time -v maximum resident set size)"
: > large.runs
: > small.runs
for ((i = 1; i <= runs; ++i)); do
  for title in large small; do
    printf '  run %d' "$i"
    run_once $title $title.runs
  done
done

large_own=$(cut -d' ' -f1 large.runs | median)
small_own=$(cut -d' ' -f1 small.runs | median)
large_timed=$(cut -d' ' -f2 large.runs | median)
small_timed=$(cut -d' ' -f2 small.runs | median)
echo "== medians"
awk -v lo="$large_own" -v so="$small_own" -v lt="$large_timed" -v st="$small_timed" -v n=$large -v m=$small 'BEGIN {
  printf "  getrusage:     %d entries %d KB, %d entries %d KB, difference %+d KB (%+.2f MB)\n", n, lo, m, so, lo - so, (lo - so) / 1024
  printf "  /usr/bin/time: %d entries %d KB, %d entries %d KB, difference %+d KB (%+.2f MB)\n", n, lt, m, st, lt - st, (lt - st) / 1024
  d = lo - so; if (d < 0) d = -d
  printf "  target: within 2 MB (2048 KB): %s\n", d <= 2048 ? "met" : "NOT met"
  exit d <= 2048 ? 0 : 1
}'
