#!/usr/bin/env bash
# Builds the Debian packages with cpack from a finished build and checks them: the files each holds,
# the dependencies dpkg-shlibdeps found, and lintian (no errors; its warnings are printed).
#   build-packages.sh BUILD_DIR OUT_DIR VERSION BINDIR PLUGINS_DIR
# Exits 77 (skipped) when the Debian tools are missing.
set -euo pipefail

build_dir=$1 out_dir=$2 version=$3 bindir=$4 plugins_dir=$5

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$out_dir"
mkdir -p "$out_dir"
(cd "$build_dir" && cpack -G DEB -B "$out_dir") >"$out_dir/cpack.log" 2>&1 ||
  { cat "$out_dir/cpack.log" >&2; fail "cpack failed"; }

arch=$(dpkg --print-architecture)
pelion_deb=$out_dir/pelion_${version}-1_${arch}.deb
link_deb=$out_dir/pelion-viewer-link_${version}-1_${arch}.deb
for deb in "$pelion_deb" "$link_deb"; do
  [ -f "$deb" ] || fail "$deb was not built; cpack wrote: $(ls "$out_dir")"
done

# Each package holds what it is for, and not the other's files.
check_contents() {
  local deb=$1
  shift
  local listing
  listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
  for path in "$@"; do
    grep -qxF "$path" <<<"$listing" || fail "$(basename "$deb") lacks $path"
  done
  echo "$listing"
}
pelion_files=$(check_contents "$pelion_deb" \
  "/usr/$bindir/pelion" "/usr/$bindir/pelion-doc" \
  /usr/share/applications/org.pelion.Pelion.desktop /usr/share/mime/packages/org.pelion.Pelion.xml \
  /usr/share/icons/hicolor/scalable/apps/org.pelion.Pelion.svg /usr/share/metainfo/org.pelion.Pelion.metainfo.xml \
  /usr/share/man/man1/pelion.1.gz /usr/share/man/man1/pelion-doc.1.gz \
  /usr/share/pelion/translations/pelion_fr.qm /usr/share/pelion/translations/pelion_de.qm \
  /usr/share/doc/pelion/copyright /usr/share/doc/pelion/changelog.Debian.gz)
link_files=$(check_contents "$link_deb" \
  "/usr/$bindir/viewer-host" "$(dirname "/usr/$plugins_dir")/libpelion-viewer.so" \
  "/usr/$plugins_dir/CorvelLink.plugin/Info.json" "/usr/$plugins_dir/CorvelLink.plugin/libcorvellink.so" \
  /usr/share/man/man1/viewer-host.1.gz /usr/share/doc/pelion-viewer-link/link-protocol.md \
  /usr/share/doc/pelion-viewer-link/copyright /usr/share/doc/pelion-viewer-link/changelog.Debian.gz)
if grep -q viewer <<<"$pelion_files"; then fail "pelion holds viewer files"; fi
if grep -qE '/pelion(-doc)?$' <<<"$link_files"; then fail "pelion-viewer-link holds the program"; fi

# Versions come from the project; dependencies from dpkg-shlibdeps (the libraries actually linked).
for deb in "$pelion_deb" "$link_deb"; do
  [ "$(dpkg-deb -f "$deb" Version)" = "${version}-1" ] || fail "$(basename "$deb"): version $(dpkg-deb -f "$deb" Version)"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$(basename "$deb") Depends: $depends"
  for library in libc6 libqt6core6; do
    grep -q "\b$library\b" <<<"$depends" || fail "$(basename "$deb") does not depend on $library"
  done
done
dpkg-deb -f "$pelion_deb" Depends | grep -q '\blibqt6widgets6\b' || fail "pelion does not depend on libqt6widgets6"
dpkg-deb -f "$link_deb" Depends | grep -q '\blibdcmtk' || fail "pelion-viewer-link does not depend on DCMTK"
# Qt's own translations of the standard dialogs are loaded at start-up when installed.
dpkg-deb -f "$pelion_deb" Recommends | grep -q '\bqt6-translations-l10n\b' ||
  fail "pelion does not recommend qt6-translations-l10n"

# No maintainer scripts: the desktop's caches follow through their packages' file triggers.
for deb in "$pelion_deb" "$link_deb"; do
  scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'inst$|rm$' || true)
  [ -z "$scripts" ] || fail "$(basename "$deb") has maintainer scripts: $scripts"
done

# lintian: errors fail the test, warnings are listed.
lintian_status=0
lintian_out=$(lintian --fail-on error --tag-display-limit 0 "$pelion_deb" "$link_deb" 2>&1) || lintian_status=$?
echo "lintian:"
echo "${lintian_out:-  (nothing to report)}"
case $lintian_status in
  0) ;;
  1) fail "lintian reports errors" ;;
  *) fail "lintian did not run (status $lintian_status)" ;;
esac
echo "packages built and checked: $(basename "$pelion_deb") $(basename "$link_deb")"
