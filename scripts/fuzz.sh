#!/usr/bin/env bash
# Fuzzing of the .xlsx and .xls readers: builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-fuzz (FUZZ_BUILD_DIR overrides) and runs each for
# FUZZ_SECONDS (60) seconds, seeded with the .xlsx fixtures and their XML parts, the .xls fixtures and small record streams.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
JOBS="${JOBS:-$(nproc)}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_BUILD_UI=OFF -DMORVANE_BUILD_TESTS=OFF -DMORVANE_FUZZ=ON \
    -DCMAKE_C_FLAGS="$SAN -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$SAN -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz_xml fuzz_xlsx fuzz_cfb fuzz_xls

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

CORPUS="$BUILD_DIR/corpus"
mkdir -p "$CORPUS/xml" "$CORPUS/xlsx" "$CORPUS/cfb" "$CORPUS/xls"
cp "$ROOT"/tests/data/spreadsheet/xls/*.xls "$CORPUS/cfb/" 2>/dev/null || true
cp "$ROOT"/tests/data/spreadsheet/xls/*.xls "$CORPUS/xls/" 2>/dev/null || true
python3 - "$CORPUS/xls" <<'PY'
import os, struct, sys
def rec(i, body=b""):
    return struct.pack("<HH", i, len(body)) + body
def bof(t):
    return rec(0x0809, struct.pack("<HHHHII", 0x600, t, 0xDBB, 0x7CC, 0x100C1, 0x406))
cells = rec(0x0200, struct.pack("<IIHHH", 0, 3, 0, 3, 0))
cells += rec(0x0203, struct.pack("<HHHd", 0, 0, 15, 1.5)) + rec(0x027E, struct.pack("<HHHI", 1, 1, 15, 6))
cells += rec(0x00FD, struct.pack("<HHHI", 2, 0, 15, 0)) + rec(0x0204, struct.pack("<HHHHB", 2, 1, 15, 2, 0) + b"ab")
cells += rec(0x0006, struct.pack("<HHHdHIH", 0, 2, 15, 2.0, 0, 0, 3) + b"\x1e\x02\x00")
glob = bof(5) + rec(0x0042, struct.pack("<H", 1200)) + rec(0x041E, struct.pack("<HHB", 164, 3, 0) + b"0.0")
glob += rec(0x00FC, struct.pack("<IIHB", 1, 1, 3, 0) + b"abc") + rec(0x0085, struct.pack("<IBBBB", 0, 0, 0, 1, 0) + b"S")
glob += rec(0x000A)
open(os.path.join(sys.argv[1], "records.bin"), "wb").write(glob + bof(0x10) + cells + rec(0x000A))
open(os.path.join(sys.argv[1], "biff4.bin"), "wb").write(
    rec(0x0409, struct.pack("<HHH", 0, 0x10, 0)) + rec(0x0203, struct.pack("<HHHd", 0, 0, 0, 2.5)) + rec(0x000A))
PY
cp "$ROOT"/tests/data/spreadsheet/xlsx/*.xlsx "$CORPUS/xlsx/" 2>/dev/null || true
for f in "$ROOT"/tests/data/spreadsheet/xlsx/*.xlsx; do
  python3 - "$f" "$CORPUS/xml" <<'PY'
import sys, zipfile, os
try:
    z = zipfile.ZipFile(sys.argv[1])
except zipfile.BadZipFile:
    sys.exit(0)
for n in z.namelist():
    if n.endswith(".xml") or n.endswith(".rels"):
        data = z.read(n)[:20000]
        open(os.path.join(sys.argv[2], os.path.basename(sys.argv[1]) + "_" + n.replace("/", "_")), "wb").write(data)
PY
done
"$BUILD_DIR/fuzz/fuzz_xml" -max_total_time="$SECONDS_EACH" -max_len=65536 -rss_limit_mb=2048 "$CORPUS/xml"
"$BUILD_DIR/fuzz/fuzz_xlsx" -max_total_time="$SECONDS_EACH" -max_len=300000 -rss_limit_mb=2048 "$CORPUS/xlsx"
"$BUILD_DIR/fuzz/fuzz_cfb" -max_total_time="$SECONDS_EACH" -max_len=300000 -rss_limit_mb=2048 "$CORPUS/cfb"
"$BUILD_DIR/fuzz/fuzz_xls" -max_total_time="$SECONDS_EACH" -max_len=300000 -rss_limit_mb=2048 "$CORPUS/xls"
