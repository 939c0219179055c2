#!/bin/sh
# The window class of each program's window, as desktops see it (xprop):
# what the desktop entries name as StartupWMClass.
set -u

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -n "${DISPLAY:-}" ] || skip "DISPLAY is not set (run under scripts/with-xvfb)"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed"
command -v xprop >/dev/null 2>&1 || skip "xprop is not installed"

build=${VORBIX_BINARY_DIR:?VORBIX_BINARY_DIR is not set}
source_dir=${VORBIX_TEST_SOURCE_DIR:?VORBIX_TEST_SOURCE_DIR is not set}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorbix-class.XXXXXX") || fail "cannot make a scratch directory"
trap 'for job in $(jobs -p); do kill "$job" 2>/dev/null; done; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/.local/share/vorbix/clips" "$scratch/run"
chmod 700 "$scratch/run"
printf 'FORM\000\000\000\020FTXTCHRS\000\000\000\003one\000' >"$scratch/home/.local/share/vorbix/clips/1"
printf 'a note\n' >"$scratch/note.txt"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
       XDG_RUNTIME_DIR="$scratch/run" LANGUAGE=english
unset VORBIX_DISPLAY

# program, its argument, window title pattern, WM_CLASS, desktop entry
while IFS='|' read -r program argument title class entry; do
    # shellcheck disable=SC2086 # no argument is no word
    timeout 60 "$build/$program" $argument >/dev/null 2>&1 &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "no window of $program appeared"
    shown=$(xprop -id "$window" WM_CLASS)
    expected="WM_CLASS(STRING) = $class"
    [ "$shown" = "$expected" ] || fail "$program: $shown, expected $expected"
    wanted=$(echo "$class" | sed 's/.*, "\(.*\)"/\1/')
    grep -q "^StartupWMClass=$wanted\$" "$source_dir/desktop/$entry" || fail "$entry does not name $wanted"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done <<TABLE
vorbix/vorbix||Vorbix!|"vorbix", "Vorbix"|vorbix.desktop
tools/view/vorbix-view|$scratch/note.txt|^vorbix-view: |"vorbix-view", "Vorbix-view"|vorbix-view.desktop
tools/ed/vorbix-ed|$scratch/note.txt|^vorbix-ed: |"vorbix-ed", "Vorbix-ed"|vorbix-ed.desktop
tools/pick/vorbix-pick||^Vorbix: pick a clip$|"vorbix-pick", "Vorbix-pick"|vorbix-pick.desktop
TABLE
echo "window classes: ok"
