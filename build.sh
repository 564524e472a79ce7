#!/usr/bin/env bash
# Nimbrel build script.
#   ./build.sh run [args]   install what is missing, build, start the program
#   ./build.sh test         install what is missing, build, run every test headless
#   ./build.sh build        install what is missing and build only
#   ./build.sh fuzz         build every fuzz target with clang (not part of CI)
set -euo pipefail
cd "$(dirname "$0")"

# Every Debian package the build, the tests and the screenshots need: the one list.
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-l10n-tools
  libqscintilla2-qt6-dev nlohmann-json3-dev libzip-dev zipcmp zipmerge ziptool zlib1g-dev
  libimage-exiftool-perl libarchive-zip-perl
  libgtest-dev libgmock-dev libbenchmark-dev
  gettext xvfb xauth x11-apps imagemagick ffmpeg sox
  desktop-file-utils xdg-utils shared-mime-info
)

BUILD_DIR=${BUILD_DIR:-build}

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
  # npm fetches QuickJS at configure time. Any npm will do (some machines
  # have one from another source, which Debian's package would conflict with).
  command -v npm >/dev/null || echo npm
}

ensure_packages() {
  local missing
  missing=$(missing_packages | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
  else
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install -y --no-install-recommends $missing"
    exit 1
  fi
}

build() {
  ensure_packages
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    local launcher=()
    # ccache, when installed, makes rebuilds in fresh clones cheap.
    command -v ccache >/dev/null && export CCACHE_BASEDIR="$PWD" && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
  fi
  cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
}

run_tests() {
  local tmp rc
  tmp=$(mktemp -d)
  mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  set +e
  HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
  XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=offscreen \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 300
  rc=$?
  set -e
  rm -rf "$tmp"
  return $rc
}

# Fuzzing: clang with libFuzzer, ASan and UBSan, into build-fuzz/.
fuzz() {
  PACKAGES+=(clang-14 libclang-rt-14-dev)
  ensure_packages
  if [ ! -f build-fuzz/CMakeCache.txt ]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_FUZZ=ON
  fi
  local targets=()
  local src
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
  cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
  echo "Run: build-fuzz/fuzz/<target> -max_total_time=600 -fork=2 CORPUS_DIR   (targets: ${targets[*]})"
}

case "${1:-}" in
  run)   shift; build; exec "$BUILD_DIR/app/nimbrel/nimbrel" "$@" ;;
  test)  build; run_tests ;;
  build) build ;;
  fuzz)  fuzz ;;
  *) echo "usage: $0 run [args] | test | build"; exit 2 ;;
esac
