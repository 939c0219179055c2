# Shared steps of the GUI tests: they drive vorbix-view and vorbix-ed on the
# X display in DISPLAY with xdotool and keep a screenshot of each window.
# Sourced by the test scripts; a test that cannot run here exits with 77.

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
command -v import >/dev/null 2>&1 || skip "ImageMagick's import is not installed"
xdotool getmouselocation >/dev/null 2>&1 || skip "the X server in DISPLAY=$DISPLAY does not answer"

# In a sanitizer build, the font library's lifelong allocations are no leaks
# of ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

binary_dir=${VORBIX_BINARY_DIR:?VORBIX_BINARY_DIR is not set}
viewer=$binary_dir/tools/view/vorbix-view
editor=$binary_dir/tools/ed/vorbix-ed
screenshots=${VORBIX_SCREENSHOT_DIR:-$binary_dir/tools/view/screenshots}
mkdir -p "$screenshots"

# A scratch home for the run, so that no setting of the person running the
# tests (assigns, aliases, clips) takes part.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorbix-gui.XXXXXX") || fail "cannot make a scratch directory"
# Programs still running when a test fails are ended with it.
trap 'for job in $(jobs -p); do kill "$job" 2>/dev/null; done; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/run" "$scratch/clips"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_RUNTIME_DIR="$scratch/run" VORBIX_ASSIGN_CLIPS="$scratch/clips"
unset VORBIX_DISPLAY

# Waits (up to a generous limit, only so that a broken program cannot hang
# the run) for a visible window whose title matches the pattern; prints its id.
window_titled() {
    timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

title_of() {
    xdotool getwindowname "$1"
}

# Waits until the window's title matches the pattern.
await_title() {
    tries=0
    until title_of "$1" | grep -q -- "$2"; do
        tries=$((tries + 1))
        [ $tries -le 300 ] || fail "the title stayed '$(title_of "$1")', expected '$2'"
        sleep 0.1
    done
}

# Saves a screenshot of the window once it has drawn more than its
# background (at least the given number of colours).
screenshot() {
    window=$1 file=$screenshots/$2 colours=$3
    tries=0
    while :; do
        import -window "$window" "$file" 2>/dev/null &&
            [ "$(convert "$file" -format %k info: 2>/dev/null || echo 0)" -ge "$colours" ] && break
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "the window never drew itself ($file)"
        sleep 0.1
    done
    echo "screenshot: $file"
}

# Keys go to the window through the X server's test extension, as a
# person's would, after the window has been given the input focus.
press() {
    window=$1
    shift
    xdotool windowfocus --sync "$window" key --clearmodifiers "$@"
}

# Waits for a program started in the background and checks its exit code.
expect_exit() {
    pid=$1 expected=$2 what=$3
    wait "$pid"
    code=$?
    [ "$code" -eq "$expected" ] || fail "$what ended with exit code $code, expected $expected"
}
