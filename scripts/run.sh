#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmere.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DQUILLMERE_TESTS=OFF
exec "${QUILLMERE_BUILD_DIR:-$root/build}/src/quillmere" "$@"
