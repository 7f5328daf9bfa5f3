#!/usr/bin/env bash
# What `sendaki import` holds and how it ends when memory is short, on
# hostile or large sources generated here (never kept in the tree):
#
#   bench/import_limits.sh memory [BUILD_DIR]   peak memory (/usr/bin/time) of
#       16,384 .idx records over one 63 MiB stretch of a .dict.dz (refused),
#       2,000 records of 1 MiB at one offset of a .dict, 200 of nearly 16 MiB,
#       and 16,384 over one 15 MiB stretch (refused past 4 GiB of text)
#   bench/import_limits.sh sweep [BUILD_DIR] [FROM_MB TO_MB STEP_MB]
#       a 3,000,000-entry .ifo and a 2,000,000-line .tsv imported under
#       `ulimit -v` from 40 to 400 MB: each run must end (TIMEOUT, 120 s)
#       with rc 0, or rc 1 and "단어 저장공간 부족", no scratch or lock file
#       left and the earlier dictionary intact.
#
# SENDAKI=path overrides the program (say, the build of another branch).
set -euo pipefail
mode=${1:?memory or sweep}
build=${2:-build}
sendaki=${SENDAKI:-$build/converter/sendaki}
[ -x "$sendaki" ] || { echo "missing $sendaki (build first)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sendaki-limits-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

# title.ifo and title.idx of COUNT records, each at OFFSET with SIZE bytes,
# or (SIZE 0) COUNT entries of their own, with title.dict of their text.
ifo() {
  python3 - "$@" <<'PY'
import struct, sys
folder, title, count, offset, size = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
idx = bytearray()
if size:
    for i in range(count):
        idx += b"word%08d\0" % i + struct.pack(">II", offset, size)
else:
    with open(f"{folder}/{title}.dict", "wb") as d:
        at = 0
        for i in range(count):
            text = b"definition of entry %d" % i
            d.write(text)
            idx += b"word%08d\0" % i + struct.pack(">II", at, len(text))
            at += len(text)
open(f"{folder}/{title}.idx", "wb").write(idx)
open(f"{folder}/{title}.ifo", "w").write(
    f"dictionary settings\nversion=2.4.2\nwordcount={count}\nidxfilesize={len(idx)}\nbookname={title}\nsametypesequence=m\n")
PY
}

peak() { # label, then the command
  local label=$1; shift
  local rc=0
  /usr/bin/time -o "$work/time" -f 'peak %M KiB, %e s' "$@" >/dev/null 2>"$work/err" || rc=$?
  printf '%-44s rc %s, %s\n    %s\n' "$label" "$rc" "$(cat "$work/time")" "$(tail -n 1 "$work/err" | cut -c 1-150)"
}

leftovers() {
  find "$work" "$TMPDIR" -maxdepth 1 \( -name '*.tmp' -o -name '*.lock' -o -name 'sendaki-*.*' \) -newer "$work/stamp" 2>/dev/null
}

case $mode in
memory)
  python3 -c "
import gzip
line = 'a line of the one stretch that every record points at\n'
data = (line * ((63 << 20) // len(line) + 1))[: 63 << 20]
with gzip.open('$work/stretch.dict.dz', 'wt', compresslevel=9) as f: f.write(data)"
  ifo "$work" stretch 16384 0 $((63 << 20))
  echo "row 1: $(du -ch "$work"/stretch.* | tail -n 1 | cut -f 1) of .ifo/.idx/.dict.dz"
  peak "16,384 records over one 63 MiB stretch" "$sendaki" import "$work/stretch.ifo" --data "$work/s.sdd" --index "$work/s.sdx"
  python3 -c "open('$work/one.dict', 'w').write(('one megabyte of definition\n' * 40330)[: 1 << 20])"
  ifo "$work" one 2000 0 $((1 << 20))
  peak "2,000 records of 1 MiB at one offset" "$sendaki" import "$work/one.ifo" --data "$work/o.sdd" --index "$work/o.sdx"
  [ -f "$work/o.sdd" ] && echo "  data file $(stat -c %s "$work/o.sdd") bytes, index $(($(stat -c %s "$work/o.sdx") / 4)) records"
  python3 -c "open('$work/big.dict', 'w').write(('sixteen megabytes\n' * 1000000)[: (16 << 20) - (64 << 10)])"
  ifo "$work" big 200 0 $(((16 << 20) - (64 << 10)))
  peak "200 records of 16 MiB - 64 KiB at one offset" "$sendaki" import "$work/big.ifo" --data "$work/b.sdd" --index "$work/b.sdx"
  [ -f "$work/b.sdd" ] && echo "  data file $(stat -c %s "$work/b.sdd") bytes, index $(($(stat -c %s "$work/b.sdx") / 4)) records"
  rm -f "$work"/*.sdd "$work"/*.sdx
  python3 -c "
import gzip
line = 'a line of the one stretch that every record points at\n'
data = (line * ((15 << 20) // len(line) + 1))[: 15 << 20]
with gzip.open('$work/stretch15.dict.dz', 'wt', compresslevel=9) as f: f.write(data)"
  ifo "$work" stretch15 16384 0 $((15 << 20))
  peak "16,384 records over one 15 MiB stretch" "$sendaki" import "$work/stretch15.ifo" --data "$work/t.sdd" --index "$work/t.sdx"
  ;;
sweep)
  from=${3:-40} to=${4:-400} step=${5:-20}
  ifo "$work" many 3000000 0 0
  python3 -c "
with open('$work/many.tsv', 'w') as f:
    for i in range(2000000): f.write('headword%08d\tthe definition of line %d\n' % (i, i))"
  status=0
  for source in many.ifo many.tsv; do
    printf 'earlier data' >"$work/d.sdd"
    printf 'earlier index' >"$work/d.sdx"
    for ((mb = from; mb <= to; mb += step)); do
      touch "$work/stamp"
      rc=0
      timeout -k 5 "${TIMEOUT:-120}" bash -c "ulimit -v $((mb * 1024)); exec \"\$0\" \"\$@\"" "$sendaki" import "$work/$source" \
        --data "$work/d.sdd" --index "$work/d.sdx" >/dev/null 2>"$work/err" || rc=$?
      err=$(tr '\n' ' ' <"$work/err" | cut -c 1-100)
      left=$(leftovers | tr '\n' ' ')
      verdict=ok
      case $rc in
      0) ;;
      1) grep -q '단어 저장공간 부족' "$work/err" || verdict="rc 1 but another message"
         [ "$(cat "$work/d.sdd")" = "earlier data" ] || verdict="earlier data file lost" ;;
      124|137) verdict="HANG" ;;
      *) verdict="ABORT" ;;
      esac
      [ -z "$left" ] || verdict="$verdict, left: $left"
      [ "$verdict" = ok ] || status=1
      printf '%-9s ulimit -v %3d MB: rc %3d %-4s %s\n' "$source" "$mb" "$rc" "$verdict" "$err"
      rm -f "$work"/*.tmp "$work"/*.lock "$TMPDIR"/*
      if [ $rc -eq 0 ]; then printf 'earlier data' >"$work/d.sdd"; printf 'earlier index' >"$work/d.sdx"; fi
    done
  done
  exit $status
  ;;
*) echo "memory or sweep" >&2; exit 2 ;;
esac
