#!/usr/bin/env bash
# Installs what the build needs (Debian 12), configures and builds.
#   scripts/setup.sh              everything: the program, its tools, the tests,
#                                 fuzz replayers and benchmarks
#   scripts/setup.sh --program    only the program, its helper tools and the
#                                 sample writer (what scripts/run.sh starts)
#   scripts/setup.sh --no-build   only the packages
# Both builds share one build folder, so a later full build adds only what is
# missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$here/build}"

packages=(g++ cmake ninja-build pkg-config qt6-base-dev libicu-dev libgtest-dev libgmock-dev
          libplist-utils python3 libgl-dev libbenchmark-dev libplist-dev
          fonts-ipafont-gothic qt6-translations-l10n qt6-image-formats-plugins netpbm
          libical-dev libpng-dev python3-dateutil python3-icalendar libacl1-dev e2fsprogs
          libfuse3-dev fuse3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

[ "${1:-}" = "--no-build" ] && exit 0
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "${1:-}" = "--program" ]; then
  cmake --build "$build" --parallel "$(nproc)" --target vovizided make-sample-notebook
else
  cmake --build "$build" --parallel "$(nproc)"
fi
