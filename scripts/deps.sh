#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when
# any is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config python3 ca-certificates openssl
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libfaudio-dev libvorbis-dev libcurl4-openssl-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libstb-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libminizip-dev picojson-dev libdw-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
