#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the app.
# Fast when everything is already there: apt is only called for missing packages.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  libqt6webenginecore6-bin qt6-qpa-plugins libqt6svg6 libgl-dev libglx-dev libopengl-dev
  qt6-l10n-tools libqt6sql6-sqlite
  xvfb xauth xdotool x11-utils fonts-dejavu-core python3
  adwaita-icon-theme
  libxcb1-dev desktop-file-utils appstream dpkg-dev librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
