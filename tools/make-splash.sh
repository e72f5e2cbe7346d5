#!/bin/sh
# Rebuilds the splash picture and the icons from tools/make-splash.cpp and
# tools/make-icon.cpp. Not part of the program's build; run it by hand after
# changing either, and commit the pictures it writes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(zelmiran_asset_makers LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_executable(make-splash "$here/make-splash.cpp")
target_include_directories(make-splash PRIVATE "$repo/src")
add_executable(make-icon "$here/make-icon.cpp")
target_link_libraries(make-splash PRIVATE Qt6::Gui)
target_link_libraries(make-icon PRIVATE Qt6::Gui)
CMAKE

cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" >/dev/null

"$work/build/make-splash" "$repo/src/assets/splash.jpg" "$repo/src/assets/splash.bmp"
mkdir -p "$repo/packaging/icons"
"$work/build/make-icon" 32 "$repo/src/assets/icon.png" \
    48 "$repo/packaging/icons/zelmiran-48.png" \
    64 "$repo/packaging/icons/zelmiran-64.png" \
    128 "$repo/packaging/icons/zelmiran-128.png" \
    256 "$repo/packaging/icons/zelmiran-256.png"
echo "wrote src/assets/splash.jpg and .bmp, src/assets/icon.png and packaging/icons/"
