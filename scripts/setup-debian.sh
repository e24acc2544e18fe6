#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running the workstation need,
# without questions, and only those that are missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config git python3
  # Qt 6: widgets, print support, SQL with the SQLite and PostgreSQL drivers, SVG icons, sound;
  # OpenGL and the keyboard maps, which Qt's own CMake files look for
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins
  qt6-svg-dev qt6-multimedia-dev libgl-dev libxkbcommon-dev
  # Qt's own dialogs and buttons in Spanish and Portuguese
  qt6-translations-l10n
  # compound files and XML
  libgsf-1-dev libpugixml-dev
  # SQLite's own library: the database layer adds its SQL functions to the connection; the
  # PostgreSQL client library, through which it sends large byte values in binary form
  libsqlite3-dev libpq-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev poppler-utils
  # fonts with Windows metrics for pages and screens
  fonts-dejavu-core fonts-liberation2
  # database tests on a real server; a display for the program on a headless machine, and
  # ImageMagick's import to take a picture of it
  postgresql xvfb xauth imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
