#!/usr/bin/env bash
# Renders the README's picture of a document window: builds a sample patient with a few examinations
# (pelion-doc from-json), opens it in Pelion on a virtual X display (xvfb-run) and captures the window
# with ImageMagick's import. Nothing of the user's own settings or documents is read or written.
#   tools/screenshot.sh [OUT.png]      default: docs/pelion-window.png
# Environment: BUILD_DIR (default: build), the build whose app/pelion and tools/pelion-doc are used.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$here/build}
out=$(realpath -m "${1:-$here/docs/pelion-window.png}")
pelion=$build_dir/app/pelion
pelion_doc=$build_dir/tools/pelion-doc
for program in "$pelion" "$pelion_doc"; do
  [ -x "$program" ] || { echo "screenshot: $program is not built (tools/setup.sh build)" >&2; exit 1; }
done
for tool in xvfb-run xwininfo import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

# A fictitious child followed from two to eleven years (tools/screenshot-sample.json); moments at noon
# UTC, so every time zone shows the same days.
"$pelion_doc" from-json "$here/tools/screenshot-sample.json" "$work/Sample.pelion"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_CACHE_HOME=$work/home/cache XDG_RUNTIME_DIR=$work/home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export TZ=UTC LANG=en_US.UTF-8 LC_ALL= QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= QT_SCALE_FACTOR=1
export PELION=$pelion SHOT_OUT=$out SHOT_DOC=$work/Sample.pelion SHOT_LOG=$work/pelion.log

# Inside the virtual display: start Pelion, wait for its document window, let it paint, capture it.
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  # No session bus: a Pelion already running for the user would otherwise take the file over.
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$PELION" "$SHOT_DOC" >"$SHOT_LOG" 2>&1 &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  id=
  for _ in $(seq 300); do
    id=$(LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | awk "/\"Sample.pelion/ { print \$1; exit }" || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "screenshot: the document window did not appear" >&2; xwininfo -root -tree >&2; exit 1; }
  sleep 2
  import -window "$id" "$SHOT_OUT"
'
echo "screenshot: wrote $out"
