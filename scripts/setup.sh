#!/bin/sh
# Installs the Debian packages needed to build, run and test Quillory.
set -e
[ "$(id -u)" = 0 ] || exec sudo "$0" "$@"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y \
    g++ cmake make pkg-config \
    libsdl2-dev libopenmpt-dev libgtk-3-dev \
    libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri \
    libgtest-dev libbenchmark-dev \
    libfreetype-dev fonts-dejavu-core libpng-dev \
    xvfb xauth xdotool x11-utils openbox imagemagick ffmpeg xmp
