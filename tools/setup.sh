#!/usr/bin/env bash
# Sets up a fresh Debian machine for Pelion, builds it, and then runs or tests it.
#   tools/setup.sh run    install what is missing, build, start Pelion
#   tools/setup.sh test   install what is missing, check the formatting, build with warnings as errors,
#                         run every test with CTest, then build with AddressSanitizer and
#                         UndefinedBehaviorSanitizer (in build-asan) the tests of the folders that read
#                         outside input and run them (CI runs exactly this)
#   tools/setup.sh build  install what is missing and build
#   tools/setup.sh package  install what is missing, build, and make the Debian packages (cpack -G DEB)
#                           pelion_*.deb and pelion-viewer-link_*.deb in the build folder
# Environment: BUILD_DIR (default: build), PELION_CMAKE_ARGS (extra configure arguments),
#   PELION_SANITIZER_RUN=0 leaves out the sanitizer build and run of `test`.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$here/build}
mode=${1:-build}
shift || true

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n
  qt6-image-formats-plugins libicu-dev libpng-dev zlib1g-dev libfontconfig-dev libdcmtk-dev dcmtk dicom3tools libbenchmark-dev
  clang clang-format libclang-rt-14-dev python3-pydicom python3-numpy python3-pil python3-gi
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

# Every tracked C++ source as .clang-format wants it.
check_format() {
  local format=clang-format
  command -v "$format" >/dev/null || format=clang-format-14
  echo "setup: checking the formatting ($("$format" --version | head -n1))"
  (cd "$here" && git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run -Werror)
}

# CTest's list of tests that did not run, from its output in $1, minus the ones allowed to skip here: the
# Mac sample tests when the samples are not there, the package installation outside CI as root.
unexpected_skips() {
  local samples
  samples=$(sed -n 's/^PELION_SHARED_DIR:PATH=//p' "$build_dir/CMakeCache.txt")/testdata/typedstream
  sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (Skipped)$/\1/p' "$1" | while read -r name; do
    case "$name" in
      *_MacSamples) [ -d "$samples" ] && echo "$name" ;;
      package_install) [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && echo "$name" ;;
      *) echo "$name" ;;
    esac
  done || true # an allowed skip is no failure of the listing itself
}

run_tests() {
  local dir=$1 log
  shift
  log=$(mktemp)
  local status=0
  ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" "$@" 2>&1 | tee "$log" || status=$?
  local skipped
  skipped=$(build_dir=$dir unexpected_skips "$log")
  rm -f "$log"
  if [ -n "$skipped" ]; then
    echo "setup: these tests were skipped although what they need is here: $skipped" >&2
    return 1
  fi
  return "$status"
}

# Arguments go to `cmake --build` (e.g. --target NAME...).
build() {
  # shellcheck disable=SC2086
  cmake -S "$here" -B "$build_dir" -G Ninja ${PELION_CMAKE_ARGS:-}
  cmake --build "$build_dir" --parallel "$@"
}

# A line saying what starts now, with the clock and the time since the script started, to read CI's time
# per step off its log.
phase() {
  printf 'setup: %s (+%d:%02d) %s\n' "$(date -u +%H:%M:%S)" $((SECONDS / 60)) $((SECONDS % 60)) "$*"
}

case "$mode" in
  build)
    install_packages
    build
    ;;
  test)
    phase "installing packages"
    install_packages
    phase "checking the formatting"
    check_format
    phase "building with warnings as errors"
    PELION_CMAKE_ARGS="-DPELION_WERROR=ON ${PELION_CMAKE_ARGS:-}" build
    phase "running every test"
    run_tests "$build_dir" "$@"
    if [ "${PELION_SANITIZER_RUN:-1}" != 0 ]; then
      # The folders that parse outside input (documents, DICOM files, the link's messages, the tools'
      # arguments and files), those that write straight into images' pixels and stroke on several threads
      # (platform/widgets, graphs), and the document's window, whose teardown calls back into it. The
      # whole suite under the sanitizers does not fit CI's time on two cores, so only these labels' tests
      # and what they run are built (the targets tests-<label>).
      sanitizer_labels=(platform/core platform/link platform/widgets model graphs document viewer plugin tools)
      sanitizer_targets=()
      for label in "${sanitizer_labels[@]}"; do sanitizer_targets+=("tests-${label//\//-}"); done
      phase "building the tests of ${sanitizer_labels[*]} with the sanitizers"
      PELION_CMAKE_ARGS="-DPELION_SANITIZE=ON -DPELION_WERROR=ON -DPELION_BENCHMARKS=OFF ${PELION_CMAKE_ARGS:-}" \
        build_dir="${build_dir}-asan" build --target "${sanitizer_targets[@]}"
      phase "running the tests of ${sanitizer_labels[*]} with the sanitizers"
      # A test that was not built fails (its executable is missing); no test at all is an error too.
      ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        run_tests "${build_dir}-asan" --no-tests=error \
        -L "^($(IFS='|' && echo "${sanitizer_labels[*]}"))\$" "$@"
    fi
    phase "done"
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
