#!/usr/bin/env bash
# Renders the README's pictures of the Examinations tab and of the series report's first page, from the
# sample patient of tools/screenshot-sample.json, without a display: the window is drawn on the offscreen
# platform (pelion-window-shot), the report is written by pelion-doc report and its first page turned
# into a PNG by pdftoppm (poppler-utils). Nothing of the user's own settings or documents is read or
# written.
#   tools/screenshots.sh [OUT-DIR]      default: docs/
# Environment: BUILD_DIR (default: build), the build whose tools are used.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$here/build}
out_dir=$(realpath -m "${1:-$here/docs}")
pelion_doc=$build_dir/tools/pelion-doc
window_shot=$build_dir/tools/pelion-window-shot
for program in "$pelion_doc" "$window_shot"; do
  [ -x "$program" ] || { echo "screenshots: $program is not built (tools/setup.sh build)" >&2; exit 1; }
done
command -v pdftoppm >/dev/null || { echo "screenshots: pdftoppm is missing (tools/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/runtime" "$out_dir"
chmod 700 "$work/home/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_CACHE_HOME=$work/home/cache XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/home/runtime
export TZ=UTC LANG=en_US.UTF-8 LC_ALL= QT_SCALE_FACTOR=1
# No session bus: a Pelion already running for the user would otherwise take the file over.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

"$pelion_doc" from-json "$here/tools/screenshot-sample.json" "$work/Sample.pelion"

# The Examinations tab (the third) of a window of a usual size.
"$window_shot" "$work/Sample.pelion" 2 "$out_dir/pelion-examinations.png" 900 500

# The report's first page: the patient and the table of examinations, at 80 pixels per inch.
"$pelion_doc" report --to "$work" "$work/Sample.pelion"
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$work/CF-0042 Report.pdf" "$out_dir/pelion-report"

echo "screenshots: wrote $out_dir/pelion-examinations.png and $out_dir/pelion-report.png"
