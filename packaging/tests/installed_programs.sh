#!/bin/sh
# Installs the build into a scratch DESTDIR (prefix /usr) and runs the
# installed programs from there with a fresh home: they find their catalogs,
# help document and icon template under the installation, the aliases reach
# the installed viewer, and nothing of the build tree is compiled into them.
# Then the installed desktop files, metainfo and manual pages are checked, and
# the uninstall removes every file again.
set -u

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

build=${VORBIX_BINARY_DIR:?VORBIX_BINARY_DIR is not set}
source_dir=${VORBIX_TEST_SOURCE_DIR:?VORBIX_TEST_SOURCE_DIR is not set}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorbix-install.XXXXXX") || fail "cannot make a scratch directory"
trap 'rm -rf "$scratch"' EXIT
case $scratch in "$build"/*) fail "the scratch directory $scratch lies inside the build tree" ;; esac
dest=$scratch/dest
bin=$dest/usr/bin
share=$dest/usr/share

# The component install writes its own manifest, so a person's own
# install_manifest.txt (for make uninstall) stays as it was.
DESTDIR=$dest cmake --install "$build" --prefix /usr --component Unspecified >"$scratch/install.log" 2>&1 ||
    fail "the install failed: $(cat "$scratch/install.log")"

for file in bin/vorbix bin/vorbix-view bin/vorbix-ed \
    share/vorbix/Catalogs/deutsch/Vorbix.catalog share/vorbix/docs/Vorbix.guide share/vorbix/vorbix.info \
    share/man/man1/vorbix.1.gz share/man/man1/vorbix-view.1.gz share/man/man1/vorbix-ed.1.gz \
    share/applications/vorbix.desktop share/icons/hicolor/48x48/apps/vorbix.png \
    share/icons/hicolor/256x256/apps/vorbix.png; do
    [ -f "$dest/usr/$file" ] || fail "the install has no /usr/$file"
done
ls "$share"/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "the install has no AppStream metainfo"
for program in vorbix-clip vorbix-bridge vorbix-pick; do
    if [ -x "$build/tools/${program#vorbix-}/$program" ]; then
        [ -x "$bin/$program" ] || fail "$program is built but not installed"
        [ -f "$share/man/man1/$program.1.gz" ] || fail "$program is installed without its manual page"
    fi
done

# No path of the build tree is compiled into an installed program (debug
# information aside, which names the sources and the build by nature).
for program in "$bin"/* "$dest"/usr/libexec/vorbix/*; do
    objcopy --strip-debug "$program" "$scratch/stripped" || fail "cannot read $program"
    if grep -q -F "$build" "$scratch/stripped"; then
        fail "$(basename "$program") holds the build path $build"
    fi
done

# A fresh home, its clip directory holding one text clip (unit 1: "one").
home=$scratch/home
mkdir -p "$home/.local/share/vorbix/clips" "$scratch/run" "$scratch/elsewhere"
chmod 700 "$scratch/run"
printf 'FORM\000\000\000\020FTXTCHRS\000\000\000\003one\000' >"$home/.local/share/vorbix/clips/1"
for name in $(env | sed -n 's/^\(VORBIX_[A-Z_]*\|XDG_[A-Z_]*\|LC_[A-Z]*\)=.*/\1/p'); do unset "$name"; done
unset DISPLAY LANG LANGUAGE
export HOME="$home" XDG_RUNTIME_DIR="$scratch/run" LANGUAGE=deutsch
cd "$scratch/elsewhere" || fail "cannot enter $scratch/elsewhere"

# The installed viewer finds the help document in HELP: of the installation
# and prints its text, and prints a text clip.
"$bin/vorbix-view" --text Vorbix.guide >"$scratch/guide.txt" 2>"$scratch/view.err" ||
    fail "vorbix-view did not print HELP:Vorbix.guide of the installation: $(cat "$scratch/view.err")"
grep -q 'vorbix-pick' "$scratch/guide.txt" || fail "vorbix-view --text Vorbix.guide printed: $(head -5 "$scratch/guide.txt")"
[ "$("$bin/vorbix-view" --text "$home/.local/share/vorbix/clips/1")" = one ] ||
    fail "vorbix-view --text did not print the text clip"
# Its window is the installed window program's, which without a display
# says so (and not that it cannot be started).
[ -x "$dest/usr/libexec/vorbix/vorbix-view-window" ] || fail "the install has no /usr/libexec/vorbix/vorbix-view-window"
"$bin/vorbix-view" "$home/.local/share/vorbix/clips/1" >/dev/null 2>"$scratch/window.err" &&
    fail "vorbix-view opened a window without a display"
grep -q "cannot start the window" "$scratch/window.err" &&
    fail "the installed vorbix-view did not find its window program: $(cat "$scratch/window.err")"
# So is the picker's, which vorbix-pick starts when no picker runs.
[ -x "$dest/usr/libexec/vorbix/vorbix-pick-window" ] || fail "the install has no /usr/libexec/vorbix/vorbix-pick-window"
env -u DISPLAY -u WAYLAND_DISPLAY VORBIX_START_BRIDGE=0 "$bin/vorbix-pick" --once >/dev/null 2>"$scratch/pick.err" &&
    fail "vorbix-pick opened a window without a display"
grep -q "cannot start the window" "$scratch/pick.err" &&
    fail "the installed vorbix-pick did not find its window program: $(cat "$scratch/pick.err")"

# The viewer beside vorbix is what MultiView runs: a stand-in notes its
# arguments for the Help key.
mv "$bin/vorbix-view" "$scratch/vorbix-view.real"
printf '#!/bin/sh\necho "$@" >> "%s"\n' "$scratch/viewer-runs" >"$bin/vorbix-view"
chmod 755 "$bin/vorbix-view"

# Trailing bytes of an icon are kept when its tool types are written: they
# mark the installed template, to be found again in the program's icon.
printf 'installed template' >>"$share/vorbix/vorbix.info"
printf 'dump\nkey h\nmenu Beenden\nanswer JA\n' >"$scratch/script"
VORBIX_DISPLAY=headless VORBIX_SCRIPT=$scratch/script VORBIX_DUMP=$scratch/dump \
    "$bin/vorbix" >"$scratch/vorbix.out" 2>&1 || fail "the installed vorbix failed: $(cat "$scratch/vorbix.out")"
grep -q 'Merkmale:' "$scratch/dump" || fail "the installed vorbix did not speak German: $(cat "$scratch/dump")"
grep -q 'Vorbix.guide' "$scratch/viewer-runs" 2>/dev/null || fail "Help did not run the installed vorbix-view"
tail -c 18 "$home/.config/vorbix/vorbix.info" | grep -q 'installed template' ||
    fail "the program's icon was not made from the installed template"
mv "$scratch/vorbix-view.real" "$bin/vorbix-view"

if [ -x "$bin/vorbix-clip" ]; then
    printf 'h\303\251llo' | "$bin/vorbix-clip" copy -u 7 || fail "vorbix-clip copy failed"
    [ "$("$bin/vorbix-clip" paste -u 7)" = "$(printf 'h\303\251llo')" ] || fail "vorbix-clip paste gave another text"
    "$bin/vorbix-clip" paste -u 9 >/dev/null 2>&1
    [ $? -eq 2 ] || fail "vorbix-clip paste of an empty unit did not end with 2"
fi

# What desktops and software centres read, and the manual pages.
for entry in "$share"/applications/*.desktop "$source_dir"/desktop/*.desktop; do
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
done
grep -q '^StartupWMClass=Vorbix$' "$share/applications/vorbix.desktop" || fail "vorbix.desktop has another window class"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml >"$scratch/appstream.log" 2>&1 ||
    fail "the metainfo is not valid: $(cat "$scratch/appstream.log")"
grep -q '<project_license>MIT</project_license>' "$share"/metainfo/*.metainfo.xml ||
    fail "the metainfo does not name the MIT licence"
[ -f "$share/doc/vorbix/README.md" ] || fail "the install has no README in share/doc/vorbix"
for page in "$share"/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^EXIT STATUS' || fail "$(basename "$page") has no EXIT STATUS"
done

DESTDIR=$dest cmake -DMANIFEST="$build/install_manifest_Unspecified.txt" \
    -P "$source_dir/cmake/VorbixUninstall.cmake" >/dev/null || fail "the uninstall failed"
left=$(find "$dest" -type f)
[ -z "$left" ] || fail "the uninstall left files: $left"
[ ! -d "$share/vorbix" ] || fail "the uninstall left $share/vorbix"
echo "installed programs: ok"
