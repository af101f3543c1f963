#!/usr/bin/env bash
# Sets up, builds the program (not the tests) and starts it.
#   scripts/run.sh            the program on your own home folder
#   scripts/run.sh --sample   the program on a sample notebook (written by
#                             make-sample-notebook into build/sample-home, or
#                             into $QM_SAMPLE_HOME)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$here/build}"
program="$build/Quilmeret III Vovizided.app/Contents/MacOS/Quilmeret III Vovizided"
"$here/scripts/setup.sh" --program
if [ "${1:-}" = "--sample" ]; then
  shift
  sample="${QM_SAMPLE_HOME:-$build/sample-home}"
  "$build/tools/make-sample-notebook/make-sample-notebook" "$sample" >/dev/null
  exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$sample" "$program" "$@"
fi
exec "$program" "$@"
