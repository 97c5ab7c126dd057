#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: CTest, Qt on the offscreen
# platform, inside a private D-Bus session. The sshd fixture needs root (it creates its
# test user and runs sshd), so without root this runs itself again through sudo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $(id -u) -ne 0 ]]; then
    exec sudo --preserve-env=QUILLMERE_BUILD_DIR,CTEST_PARALLEL_LEVEL,CXX bash "$0" "$@"
fi
"$root/scripts/deps.sh" --tests
"$root/scripts/test-user.sh"
"$root/scripts/build.sh" -DQUILLMERE_TESTS=ON
build=${QUILLMERE_BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
cd "$build"
# The tests spend much of their time waiting on logins and transfers: on a machine of few
# processors, four at once finish sooner than one per processor (on two: 443 s against 496 s);
# on eight, one per processor is as fast as any other number tried.
jobs=$(nproc)
if ((jobs < 4)); then
    jobs=4
fi
exec dbus-run-session -- ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$jobs}" "$@"
