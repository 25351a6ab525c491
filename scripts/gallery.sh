#!/usr/bin/env bash
# Renders every window into docs/gallery/ for review: the gallery tool under Xvfb (1280x900,
# 24 bits, no window manager, so no title bars: each file is named by its window's caption),
# with a fixed scale, font resolution and locale, in a home of its own, against the test
# PostgreSQL (started here by pid through services.sh unless TEST_PG_* are set already).
#   bash scripts/gallery.sh           render into docs/gallery/
#   bash scripts/gallery.sh --check   render into a temp folder and check every image is
#                                     there, not blank, and of its window's size (CI)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
export BUILD_DIR

OUT="$ROOT/docs/gallery"
CHECK=0
if [ "${1:-}" = "--check" ]; then CHECK=1; OUT="$(mktemp -d /tmp/morvane-gallery.XXXXXX)"; fi
HOME_DIR="$(mktemp -d /tmp/morvane-gallery-home.XXXXXX)"

bash "$ROOT/scripts/build.sh" --target ui-gallery >/dev/null
# shellcheck source=services.sh
source "$ROOT/scripts/services.sh"
cleanup() {
  rm -rf "$HOME_DIR"
  if [ "$CHECK" = 1 ]; then rm -rf "$OUT"; fi
  services_stop
}
if [ -z "${TEST_PG_HOST:-}" ]; then services_start_pg; fi
trap cleanup EXIT

mkdir -p "$OUT"
env HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_RUNTIME_DIR="$HOME_DIR" \
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 QT_FONT_DPI=96 LC_ALL=C.UTF-8 TZ=UTC \
    xvfb-run -a -s "-screen 0 1280x900x24" "$BUILD_DIR/tools/ui-gallery" --out "$OUT"
"$BUILD_DIR/tools/ui-gallery" --check "$OUT"
