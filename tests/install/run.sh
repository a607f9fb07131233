#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and plays the demo from the
# installed files alone, with scripts/play's short round on a virtual screen;
# then makes the Debian package and reads its dependencies.
#
# Usage: run.sh BUILD_DIR SOURCE_DIR
set -Eeuo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/trimbola-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install: FAIL: $*" >&2
  exit 1
}

DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" \
  || fail "cmake --install failed: $(tail -3 "$work/install.log")"
usr=$work/root/usr
for file in bin/trimbola bin/trimbola-author bin/trimbola-check; do
  [[ -x $usr/$file ]] || fail "no program $file"
done
grep -qx 'Exec=trimbola %f' "$usr/share/applications/trimbola.desktop" \
  || fail "the desktop entry does not hand the folder to the game"
[[ $(file -b "$usr/share/icons/hicolor/256x256/apps/trimbola.png") == "PNG image data, 256 x 256,"* ]] \
  || fail "no 256 x 256 icon"
demo=$usr/share/trimbola/demo
(($(ls "$demo" | wc -l) == 28)) || fail "the demo has $(ls "$demo" | wc -l) files, not its 27 and answers.json"

# The installed game on the installed demo, nothing of the build folder.
env -u DISPLAY -u WAYLAND_DISPLAY TRIMBOLA="$usr/bin/trimbola" BUILD_DIR="$work/play" \
  bash "$source_dir/scripts/play" "$demo" >"$work/play.log" 2>&1 \
  || fail "the installed game did not play its round: $(tail -5 "$work/play.log")"
for shot in title board question; do
  [[ -s $work/play/screenshots/$shot.png ]] || fail "no $shot screenshot"
done
echo "install: the installed game played the installed demo"

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) \
  || fail "cpack failed: $(tail -5 "$work/cpack.log")"
deb=$(ls "$work"/package/trimbola_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "install: $(basename "$deb") depends on: $depends"
# Computed from the programs' shared libraries, and named for what is loaded
# at run time.
for package in libc6 libqt6core6 libqt6webenginecore6 libqt6multimedia6 libgmime-3.0-0 \
  libqt6webenginecore6-bin gstreamer1.0-plugins-good fonts-liberation; do
  [[ ",$depends," =~ [,\ ]$package[\ ,\(] ]] || fail "the package does not depend on $package"
done
contents=$(dpkg-deb -c "$deb")
grep -q ' ./usr/bin/trimbola$' <<<"$contents" || fail "the package holds no /usr/bin/trimbola"
grep -q ' ./usr/share/trimbola/demo/t5v5.mht$' <<<"$contents" || fail "the package holds no demo"
echo "install: PASS"
