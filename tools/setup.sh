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
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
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
