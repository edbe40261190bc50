#!/usr/bin/env bash
# Builds the Debian package from a Release tree of its own, unpacks it and
# checks its files and control fields, then runs lintian, AppStream's and the
# desktop entry's validators. Everything it writes is under one temporary
# folder, except what ccache keeps. KELVORA_PACKAGE_BUILD names a configured
# Release build folder to package instead (it is built there).
# The arguments ctest passes (the test build's program) are not used.
# Exit code 77: a tool is missing, the test is skipped.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work  # the compilers' and lintian's scratch files too
fail() { echo "FAIL: $1"; exit 1; }

for tool in dpkg-shlibdeps lintian appstreamcli desktop-file-validate; do
  command -v $tool >/dev/null \
    || { echo "SKIP: no $tool (packages dpkg-dev, lintian, appstream, desktop-file-utils)"; exit 77; }
done

build=${KELVORA_PACKAGE_BUILD:-$work/build}
log=$work/build.log
if [ -z "${KELVORA_PACKAGE_BUILD:-}" ]; then
  # Paths inside the temporary folder are hashed relative to it, so that
  # ccache serves every run from the objects of the first.
  export CCACHE_BASEDIR=$work
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_TESTS=OFF >"$log" 2>&1 \
    || { cat "$log"; fail "configure"; }
fi
cmake --build "$build" >>"$log" 2>&1 || { cat "$log"; fail "build"; }
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >>"$log" 2>&1 \
  || { cat "$log"; fail "cpack -G DEB"; }

debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "kelvora_${version}_$(dpkg --print-architecture).deb" ] || fail "named $(basename "$deb")"

root=$work/root
dpkg-deb -x "$deb" "$root"
expected=$(printf './usr/%s\n' bin/kelvora share/applications/kelvora.desktop share/doc/kelvora/changelog.gz \
  share/doc/kelvora/copyright share/man/man1/kelvora.1.gz share/metainfo/ch.kelvora.Kelvora.metainfo.xml \
  share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/kelvora.png | sort)
diff <(echo "$expected") <(cd "$root" && find . ! -type d | sort) || fail "files of the package (< expected, > found)"

program=$root/usr/bin/kelvora
[ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" = '177ELF' ] || fail "usr/bin/kelvora is not an ELF file"
# Without a display it says so and ends with code 1: its libraries were found and main() ran.
status=0
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1) || status=$?
[ $status -eq 1 ] && [[ $message == *"aucun affichage graphique"* ]] || fail "usr/bin/kelvora: $status, $message"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libjpeg libqt6keychain1; do
  [[ $depends == *"$library"* ]] || fail "Depends has no $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in qt6-translations-l10n rclone; do
  [[ $recommends == *"$package"* ]] || fail "Recommends has no $package: $recommends"
done

metainfo=$root/usr/share/metainfo/ch.kelvora.Kelvora.metainfo.xml
grep -q '<summary>' "$metainfo" && grep -q '<summary xml:lang="fr">' "$metainfo" \
  || fail "metainfo: no English and French summary"
[ "$(grep -c '<image>https://.*/etape-[1-4]\.png</image>' "$metainfo")" -eq 4 ] || fail "metainfo: not the four screenshots"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo: no release $version"
head -n 1 "$root/usr/share/doc/kelvora/copyright" \
  | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright: not in the machine-readable format"
[ "$(gzip -dc "$root/usr/share/doc/kelvora/changelog.gz" | dpkg-parsechangelog -l- -SVersion)" = "$version" ] \
  || fail "changelog: its last entry is not version $version"

# The validators keep their caches in the temporary folder.
export HOME=$work/home XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"
desktop-file-validate "$root/usr/share/applications/kelvora.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree check also finds the desktop entry the metainfo launches.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
lintian --fail-on error "$deb" || fail "lintian reports errors"
echo "package $(basename "$deb"): $(echo "$expected" | wc -l) files, validators passed; Depends: $depends"
