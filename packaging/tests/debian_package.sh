#!/bin/sh
# Builds the Debian package as "make package" does, into a scratch folder,
# and checks it: its name, the files it ships, the dependencies computed from
# the programs (FLTK, Pango and Cairo among them), grafx2 only suggested, the
# fonts the text drawing falls back to recommended, the description, the
# licence, and lintian without errors.
set -u

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

build=${VORBIX_BINARY_DIR:?VORBIX_BINARY_DIR is not set}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (make deps installs it)"
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorbix-package.XXXXXX") || fail "cannot make a scratch directory"
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$scratch") >"$scratch/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -20 "$scratch/cpack.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
package=$scratch/vorbix_${version}_$(dpkg --print-architecture).deb
[ -f "$package" ] || fail "no $(basename "$package"); made: $(ls "$scratch")"

dpkg-deb --contents "$package" | awk '{print $NF}' >"$scratch/contents"
for file in usr/bin/vorbix usr/bin/vorbix-view usr/bin/vorbix-ed \
    usr/share/vorbix/Catalogs/deutsch/Vorbix.catalog usr/share/vorbix/Catalogs/français/Vorbix.catalog \
    usr/share/vorbix/docs/Vorbix.guide usr/share/vorbix/vorbix.info \
    usr/share/man/man1/vorbix.1.gz usr/share/man/man1/vorbix-view.1.gz usr/share/man/man1/vorbix-ed.1.gz \
    usr/share/applications/vorbix.desktop usr/share/applications/vorbix-view.desktop \
    usr/share/icons/hicolor/16x16/apps/vorbix.png usr/share/icons/hicolor/256x256/apps/vorbix.png \
    usr/share/doc/vorbix/copyright usr/share/doc/vorbix/changelog.gz usr/share/doc/vorbix/README.md; do
    grep -q -x "\./$file" "$scratch/contents" || fail "the package lacks /$file"
done
grep -q -x '\./usr/share/metainfo/.*\.metainfo\.xml' "$scratch/contents" || fail "the package lacks its metainfo"
for program in vorbix-clip vorbix-bridge vorbix-pick; do
    if [ -x "$build/tools/${program#vorbix-}/$program" ]; then
        grep -q -x "\./usr/bin/$program" "$scratch/contents" || fail "the package lacks /usr/bin/$program"
    fi
done
if [ -x "$build/tools/bridge/vorbix-bridge" ]; then
    grep -q -x '\./etc/xdg/autostart/vorbix-bridge.desktop' "$scratch/contents" ||
        fail "the package lacks the bridge's autostart entry"
fi
if grep -q "$build" "$scratch/contents"; then
    fail "the package holds paths of the build tree"
fi

depends=$(dpkg-deb --field "$package" Depends)
echo "$depends" | grep -q 'libfltk1.3' || fail "the dependencies were not computed from the programs: $depends"
for library in libpango-1.0-0 libpangocairo-1.0-0 libcairo2; do
    echo "$depends" | grep -q "$library" || fail "the package does not depend on $library: $depends"
done
recommends=$(dpkg-deb --field "$package" Recommends)
for recommended in fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji; do
    echo "$recommends" | tr -d ' ' | tr ',' '\n' | grep -qx "$recommended" ||
        fail "the package does not recommend $recommended: $recommends"
done
echo "$recommends" | grep -q grafx2 && fail "the package recommends grafx2, which it only suggests: $recommends"
[ "$(dpkg-deb --field "$package" Suggests)" = grafx2 ] || fail "the package does not suggest grafx2"
description=$(dpkg-deb --field "$package" Description)
for subject in history vorbix-pick vorbix-clip; do
    echo "$description" | grep -q "$subject" || fail "the description does not mention $subject: $description"
done
dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/doc/vorbix/copyright >"$scratch/copyright" ||
    fail "cannot read the copyright file"
grep -q '^License: Expat$' "$scratch/copyright" || fail "the copyright file names no MIT (Expat) licence"
grep -qi 'all rights reserved' "$scratch/copyright" && fail "the copyright file still reserves all rights"

lintian --fail-on error --tag-display-limit 0 "$package" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian reports errors: $(cat "$scratch/lintian.log")"
echo "debian package: ok ($(basename "$package"))"
