#!/usr/bin/env bash
# Fuzzing of the .xlsx reader: builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-fuzz (FUZZ_BUILD_DIR overrides) and runs each for
# FUZZ_SECONDS (60) seconds, seeded with the .xlsx fixtures and their XML parts.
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
cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz_xml fuzz_xlsx

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

CORPUS="$BUILD_DIR/corpus"
mkdir -p "$CORPUS/xml" "$CORPUS/xlsx"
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
