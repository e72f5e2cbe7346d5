#!/usr/bin/env bash
# Checks of what is installed: the desktop entry, the AppStream metadata, the
# layout `cmake --install` makes, and the Debian package CPack makes from the
# built tree. Everything lands in a scratch folder; nothing needs the network.
#   packaging_check.sh desktop-entry FILE | metainfo FILE | install BUILD | deb BUILD
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zelmiran-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The files of an installation under ROOT (with prefix /usr), exactly.
expected_files() {
  cat <<'LIST'
usr/bin/zelmiran
usr/lib/zelmiran/start.wav
usr/lib/zelmiran/zelmiran
usr/share/applications/org.zelmiran.Zelmiran.desktop
usr/share/icons/hicolor/128x128/apps/zelmiran.png
usr/share/icons/hicolor/256x256/apps/zelmiran.png
usr/share/icons/hicolor/32x32/apps/zelmiran.png
usr/share/icons/hicolor/48x48/apps/zelmiran.png
usr/share/icons/hicolor/64x64/apps/zelmiran.png
usr/share/metainfo/org.zelmiran.Zelmiran.metainfo.xml
LIST
}

# Width of a PNG file, from its header.
png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 }'; }

check_layout() {
  local root=$1
  local found
  found=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | grep -v '^usr/share/doc/' | sort)
  [ "$found" = "$(expected_files)" ] || fail "installed files differ:
$(diff <(expected_files) <(echo "$found") || true)"

  [ -x "$root/usr/lib/zelmiran/zelmiran" ] || fail "the program is not executable"
  [ -L "$root/usr/bin/zelmiran" ] || fail "usr/bin/zelmiran is not a symbolic link"
  [ "$(readlink "$root/usr/bin/zelmiran")" = "../lib/zelmiran/zelmiran" ] \
    || fail "the launcher points at $(readlink "$root/usr/bin/zelmiran")"
  # Resolved as the program resolves it: start.wav beside the real file.
  local real
  real=$(readlink -f "$root/usr/bin/zelmiran")
  [ "$real" = "$(readlink -f "$root/usr/lib/zelmiran/zelmiran")" ] || fail "the launcher resolves to $real"
  [ -s "$(dirname "$real")/start.wav" ] || fail "no start.wav beside the program"
  cmp -s "$(dirname "$real")/start.wav" "$(dirname "$0")/../src/assets/start.wav" || fail "start.wav differs"

  local size
  for size in 32 48 64 128 256; do
    [ "$(png_width "$root/usr/share/icons/hicolor/${size}x${size}/apps/zelmiran.png")" = "$size" ] \
      || fail "the ${size}x${size} icon is not $size pixels wide"
  done
  # Every library the program needs is found on this machine.
  if ldd "$root/usr/lib/zelmiran/zelmiran" | grep -q 'not found'; then
    fail "missing libraries: $(ldd "$root/usr/lib/zelmiran/zelmiran" | grep 'not found')"
  fi
}

case "${1:-}" in
desktop-entry)
  file=$2
  out=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
  for line in 'Name=Zelmiran' 'Name[ar]=زلميران' 'Icon=zelmiran' 'Exec=zelmiran' \
              'Categories=AudioVideo;Audio;Player;'; do
    grep -qxF "$line" "$file" || fail "no line $line"
  done
  grep -q '^Comment=' "$file" && grep -q '^Comment\[ar\]=' "$file" || fail "no English and Arabic comment"
  echo "desktop entry valid"
  ;;
metainfo)
  file=$2
  appstreamcli validate --no-net "$file" || fail "appstreamcli validate"
  # Pedantic remarks are listed, not failed on (the id's capitals, which the
  # reverse-DNS form of the desktop file's name asks for).
  appstreamcli validate --no-net --pedantic "$file" || true
  grep -q '<release version="1.0.0.0"' "$file" || fail "no release 1.0.0.0"
  grep -q '<image>https://' "$file" || fail "no screenshot"
  grep -q '<launchable type="desktop-id">org.zelmiran.Zelmiran.desktop</launchable>' "$file" \
    || fail "the metadata does not name the desktop entry"
  ;;
install)
  build=$2
  DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
  check_layout "$scratch/root"
  echo "install layout as expected"
  ;;
deb)
  build=$2
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
  debs=("$scratch"/out/zelmiran_1.0.0.0_*.deb)
  [ -f "${debs[0]}" ] || fail "no zelmiran_1.0.0.0_<arch>.deb: $(ls "$scratch/out")"
  deb=${debs[0]}
  info=$(dpkg-deb -I "$deb")
  echo "$info"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = zelmiran ] || fail "package name $(field Package)"
  [ "$(field Version)" = 1.0.0.0 ] || fail "version $(field Version)"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
  depends=$(field Depends)
  for pkg in libqt6widgets6 libqt6dbus6 qt6-qpa-plugins libvlc5 vlc-plugin-base libcurl3-gnutls fonts-noto-core; do
    grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" || fail "Depends lacks $pkg: $depends"
  done
  # Every package it depends on is a real Debian package, installed here.
  for pkg in $(sed -E 's/\([^)]*\)//g; s/\|/,/g; s/,/ /g' <<<"$depends"); do
    dpkg-query -W "$pkg" >/dev/null 2>&1 || dpkg-query -W "$pkg:$(dpkg --print-architecture)" >/dev/null 2>&1 \
      || fail "Depends names $pkg, which is not installed here"
  done
  contents=$(dpkg-deb -c "$deb")
  grep -q ' ./usr/bin/zelmiran -> ../lib/zelmiran/zelmiran$' <<<"$contents" || fail "no launcher link in the package"
  grep -qE '^-rwxr-xr-x root/root .* \./usr/lib/zelmiran/zelmiran$' <<<"$contents" \
    || fail "the program is not an executable owned by root: $contents"
  dpkg -x "$deb" "$scratch/root"
  check_layout "$scratch/root"
  echo "package ${deb##*/} as expected"
  ;;
*)
  fail "usage: $0 desktop-entry FILE | metainfo FILE | install BUILD | deb BUILD"
  ;;
esac
