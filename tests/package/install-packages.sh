#!/usr/bin/env bash
# Installs the Debian packages that build-packages.sh built, as an administrator would (apt-get install),
# runs the installed programs, and purges them again, checking that nothing of theirs is left behind.
#   install-packages.sh PACKAGE_DIR SOURCE_DIR BUILD_PELION_DOC LINK_END_TO_END_TEST
# It changes the machine, so it runs only as root in CI (CI=true) and exits 77 (skipped) otherwise.
# The packages are purged when it ends, whether it passed or not.
set -euo pipefail

package_dir=$1 source_dir=$2 build_pelion_doc=$3 link_test=$4

if [ "${CI:-}" != "true" ] || [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installs into /usr; runs only as root with CI=true"
  exit 77
fi

packages=(pelion pelion-viewer-link)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
installed() {
  dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^[ir]'
}
purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${packages[@]}" >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; return 1; }
}

work=$(mktemp -d)
cleanup() {
  local status=$?
  for p in "${packages[@]}"; do
    if installed "$p"; then
      purge || status=1
      break
    fi
  done
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

for p in "${packages[@]}"; do
  if installed "$p"; then fail "$p is installed already; this test installs and purges it itself"; fi
done
shopt -s nullglob
debs=("$package_dir"/pelion_*.deb "$package_dir"/pelion-viewer-link_*.deb)
[ ${#debs[@]} -eq 2 ] || fail "expected the two packages in $package_dir, found: ${debs[*]:-none}"

# apt-get resolves the dependencies that dpkg-shlibdeps wrote.
(cd "$package_dir" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./pelion_*.deb \
  ./pelion-viewer-link_*.deb) >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install"; }
for p in "${packages[@]}"; do
  installed "$p" || fail "$p is not installed after apt-get install"
done
dpkg-query -L "${packages[@]}" | sort -u >"$work/files"

# The installed programs run with a home of their own and nothing of the build on their paths.
mkdir -p "$work/home/runtime"
chmod 700 "$work/home/runtime"
run_env=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
  XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime"
  LANG=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen)

# The triggers of shared-mime-info and desktop-file-utils took the document type and the entry in.
grep -q ':application/x-pelion-document:\*\.pelion$' /usr/share/mime/globs2 ||
  fail "the MIME database does not map *.pelion after installing"
grep -q '^application/x-pelion-document=.*org\.pelion\.Pelion\.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "the desktop entries' MIME cache does not name Pelion after installing"

# pelion-doc reads a document exactly as the build's does.
vector=$source_dir/tests/data/patient-v2.typedstream
"${run_env[@]}" /usr/bin/pelion-doc show "$vector" >"$work/show-installed.txt" || fail "installed pelion-doc show"
"$build_pelion_doc" show "$vector" >"$work/show-build.txt"
[ -s "$work/show-installed.txt" ] || fail "installed pelion-doc show printed nothing"
diff -u "$work/show-build.txt" "$work/show-installed.txt" || fail "installed pelion-doc show differs from the build's"

# pelion opens a document offscreen: a document that loaded and got its window is noted as recent.
cp "$vector" "$work/Patient.pelion"
"${run_env[@]}" /usr/bin/pelion "$work/Patient.pelion" >"$work/pelion.log" 2>&1 &
pelion_pid=$!
recent="$work/home/config/Pelion/Pelion Recent Documents.conf"
opened=false
for _ in $(seq 300); do
  if [ -f "$recent" ] && grep -qF "$work/Patient.pelion" "$recent"; then
    opened=true
    break
  fi
  kill -0 $pelion_pid 2>/dev/null || break
  sleep 0.1
done
kill_status=0
kill $pelion_pid 2>/dev/null || kill_status=$?
wait $pelion_pid 2>/dev/null || true
$opened || { cat "$work/pelion.log" >&2; fail "the installed pelion did not open the document"; }
[ $kill_status -eq 0 ] || fail "the installed pelion ended by itself"

# viewer-host, without --plugins, loads the installed plug-in and goes through the link with a stand-in
# linked application on a private session bus.
"${run_env[@]}" PELION_TEST_VIEWER_HOST=/usr/bin/viewer-host dbus-run-session -- "$link_test" ||
  fail "the installed viewer-host and plug-in did not complete the link round trip"

# Purged, nothing of the packages is left: no package state, no file, no folder that only they used,
# and the triggers took the document type and the entry out again.
purge || fail "apt-get purge"
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -qv '^un'; then
    fail "$p still has a package state after purging: $(dpkg-query -W -f='${db:Status-Abbrev}' "$p")"
  fi
done
left=()
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
    continue # a folder other packages share
  fi
  left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after purging: ${left[*]}"
if grep -q 'pelion' /usr/share/mime/globs2; then fail "the MIME database still maps *.pelion after purging"; fi
if grep -q 'org\.pelion\.Pelion' /usr/share/applications/mimeinfo.cache; then
  fail "the desktop entries' MIME cache still names Pelion after purging"
fi
if [ -f /etc/mailcap ] && grep -q 'pelion' /etc/mailcap; then
  fail "/etc/mailcap still names Pelion after purging"
fi
echo "installed, ran and purged: ${debs[*]##*/}"
