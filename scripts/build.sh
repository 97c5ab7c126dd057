#!/usr/bin/env bash
# Configures and builds into build/ (or $QUILLMERE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMERE_BUILD_DIR:-$root/build}
# Clang with precompiled headers builds in about half the processor time GCC takes. CMake
# reads CXX only when it first configures a build folder, so an existing one keeps its compiler.
if [[ -z "${CXX:-}" ]] && command -v clang++ >/dev/null; then
    export CXX=clang++
fi
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -- -j "$(nproc)"
