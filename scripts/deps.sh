#!/usr/bin/env bash
# Installs the Debian 12 packages Quillmere needs to build, run and test, when missing.
# Usage: scripts/deps.sh            (build and run)
#        scripts/deps.sh --tests    (also what the tests need)
set -euo pipefail

packages=(cmake ninja-build g++ clang pkg-config qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev
    libvterm-dev libsecret-1-dev libpam0g-dev libgl-dev libbenchmark-dev openssh-client
    # GIO's desktop applications (gio-unix-2.0); libsecret-1-dev brings it too.
    libglib2.0-dev
    fonts-dejavu-core
    # Blur behind translucent terminals on X11 (asked for through xcb).
    libxcb1-dev
    # Symbol icons: the Adwaita symbolic icons (SVG) and Qt's SVG icon engine to draw them and
    # our own drawings.
    adwaita-icon-theme libqt6svg6
    # Qt's own texts (standard buttons, dialogs) in the language the user picks.
    qt6-translations-l10n
    # lrelease, which compiles the English plural forms into the program.
    qt6-l10n-tools)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(openssh-server gnome-keyring libsecret-tools dbus passwd
        # Files as root run sftp-server through the server's sudo; the askpass test answers
        # the program's dialog on a virtual X display.
        sudo xvfb xdotool)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}) and no sudo: install them as root." >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q || { echo "apt-get update failed" >&2; exit 1; }
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "Could not install: ${missing[*]}" >&2
    exit 1
fi
