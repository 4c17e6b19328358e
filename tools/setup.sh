#!/usr/bin/env bash
# Sets up a fresh Debian machine for Pelion, builds it, and then runs or tests it.
#   tools/setup.sh run    install what is missing, build, start Pelion
#   tools/setup.sh test   install what is missing, build, run every test with CTest
#   tools/setup.sh build  install what is missing and build
#   tools/setup.sh package  install what is missing, build, and make the Debian packages (cpack -G DEB)
#                           pelion_*.deb and pelion-viewer-link_*.deb in the build folder
# Environment: BUILD_DIR (default: build), PELION_CMAKE_ARGS (extra configure arguments).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$here/build}
mode=${1:-build}
shift || true

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-image-formats-plugins libicu-dev libdcmtk-dev dcmtk dicom3tools libbenchmark-dev
  clang libclang-rt-14-dev python3-pydicom python3-numpy python3-pil python3-gi
  xvfb xauth x11-utils x11-apps imagemagick dbus libglib2.0-dev fonts-dejavu-core poppler-utils
  shared-mime-info desktop-file-utils hicolor-icon-theme appstream
  dpkg-dev file lintian man-db
  orthanc
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  # The archive tests start Orthanc themselves, on free loopback ports with storage of their own; the
  # package's own service (ports 4242 and 8042) is not wanted. While installing it, a policy that
  # refuses service starts keeps its maintainer scripts from starting it (where no policy exists).
  local policy=/usr/sbin/policy-rc.d own_policy=
  if [[ " ${missing[*]} " == *" orthanc "* ]] && [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    own_policy=1
  fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" ||
    { [ -z "$own_policy" ] || "${sudo[@]}" rm -f "$policy"; return 1; }
  [ -z "$own_policy" ] || "${sudo[@]}" rm -f "$policy"
  if [[ " ${missing[*]} " == *" orthanc "* ]]; then
    # Nor at the next boot; whichever init system there is (none in a container).
    if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
      "${sudo[@]}" systemctl disable --now orthanc.service >/dev/null 2>&1 || true
    else
      "${sudo[@]}" invoke-rc.d orthanc stop >/dev/null 2>&1 || true
      "${sudo[@]}" update-rc.d orthanc disable >/dev/null 2>&1 || true
    fi
  fi
}

build() {
  # shellcheck disable=SC2086
  cmake -S "$here" -B "$build_dir" -G Ninja ${PELION_CMAKE_ARGS:-}
  cmake --build "$build_dir" --parallel
}

case "$mode" in
  build)
    install_packages
    build
    ;;
  test)
    install_packages
    build
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
    ;;
  package)
    install_packages
    build
    (cd "$build_dir" && cpack -G DEB "$@")
    ls "$build_dir"/pelion_*.deb "$build_dir"/pelion-viewer-link_*.deb
    ;;
  run)
    install_packages
    build
    exec "$build_dir/app/pelion" "$@"
    ;;
  *)
    echo "usage: tools/setup.sh run|test|build|package [arguments]" >&2
    exit 2
    ;;
esac
