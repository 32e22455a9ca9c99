#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it uses apt-get;
# otherwise it names what is missing.
set -euo pipefail

packages=(
    build-essential
    cmake
    ninja-build
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
    qt6-multimedia-dev
    libqt6multimedia6
    qt6-svg-dev
    fonts-dejavu-core
    libplist-dev
    libplist-utils
    libudev-dev
    libsystemd-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    dbus-daemon
    7zip
    mtools
    dosfstools
    e2fsprogs
    fdisk
    gdisk
    parted
    unzip
    zip
    ghostscript
    enscript
    xdg-utils
    imagemagick
    libjpeg-turbo-progs
    icnsutils
    libtiff-tools
    libjpeg62-turbo-dev
    libpng-dev
    libgif-dev
    libtiff-dev
    libimage-exiftool-perl
    clang
    libclang-rt-dev
    sleuthkit
    testdisk
    ffmpeg
    lame
    sox
    python3-mido
    desktop-file-utils
    libxml2-utils
    polkitd
)

# The preview plays movies and sound from memory through Qt's FFmpeg media backend: part of
# libqt6multimedia6 on Debian 12, a package of its own on later releases.
if apt-cache show qt6-ffmpeg-multimedia-plugin >/dev/null 2>&1; then
    packages+=(qt6-ffmpeg-multimedia-plugin)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
