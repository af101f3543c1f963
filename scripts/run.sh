#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
exec "${QM_BUILD_DIR:-$here/build}/Quilmeret III Vovizided.app/Contents/MacOS/Quilmeret III Vovizided" "$@"
