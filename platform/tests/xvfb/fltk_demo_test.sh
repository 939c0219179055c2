#!/bin/sh
# The FLTK display end to end: starts vorbix-guidemo on the X display named
# by DISPLAY, works its window through the X server with xdotool (a button,
# a list row, the string gadget, plain, raw and Alt keys, a requester, the
# file requester and menu command keys) and checks the IntuiMessages the
# demo prints. Leaves screenshots in the output directory. Exits 77
# (skipped) without a display or without xdotool.
#
# Usage: fltk_demo_test.sh <vorbix-guidemo> <output directory>
set -u
demo=$1
output=$2
title="Vorbix GUI demo"
# The demo's inner area (WA_InnerWidth, WA_InnerHeight) and gadgets, in its
# own coordinates.
inner_height=300

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null 2>&1; then
    echo "SKIP: needs an X display (DISPLAY) and xdotool"
    exit 77
fi
mkdir -p "$output"
messages="$output/fltk_demo_messages.txt"
: > "$messages"

# In the sanitizer build, the fonts FLTK keeps to the end are no leak of ours.
suppressions="$(dirname "$0")/lsan.supp"
LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}" VORBIX_DISPLAY=fltk \
    "$demo" > "$messages" 2> "$output/fltk_demo_stderr.txt" &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT

fail() {
    echo "FAIL: $*"
    echo "-- messages the demo printed:"
    cat "$messages"
    echo "-- its standard error:"
    cat "$output/fltk_demo_stderr.txt"
    exit 1
}

# Waits until the demo has printed a line (a fixed string), up to 5 s.
expect() {
    tries=0
    until grep -qxF "$1" "$messages"; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && fail "no \"$1\" after $2"
        sleep 0.05
    done
}

# Waits until no window has the title any more, up to 5 s.
expect_gone() {
    tries=0
    while xdotool search --name "^$1\$" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && fail "$2"
        sleep 0.05
    done
}

# The count of a printed line, for messages that come more than once.
count() { grep -cxF "$1" "$messages"; }

window=$(timeout 10 xdotool search --sync --name "^$title\$" | head -n 1)
[ -n "$window" ] || fail "the window \"$title\" did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 480 ] || fail "the window is $WIDTH pixels wide, not the inner width 480"
# Above the inner area sits the strip with the menu bar.
left=$X
top=$((Y + HEIGHT - inner_height))
[ $((HEIGHT - inner_height)) -ge 0 ] || fail "the window is lower than its inner area"

# Moves the pointer to x, y of the inner area (and clicks when asked).
at() { xdotool mousemove --sync $((left + $1)) $((top + $2)); }

at 80 30 && xdotool click 1
expect "class=GADGETUP code=0 gadget=0" "a click on the button"

# The second row of the list view (rows begin at its top edge, 70).
at 60 87 && xdotool click 1
expect "class=GADGETUP code=1 gadget=1" "a click on the second list row"

# The string gadget takes the keys while it is edited; Return ends the edit.
at 300 180 && xdotool click 1
xdotool type --delay 20 "abc"
xdotool key Return
expect "class=GADGETUP code=13 gadget=4" "Return in the string gadget"
grep -q "code=97 " "$messages" && fail "a key typed into the string gadget came as a VANILLAKEY"

# Afterwards plain keys are the window's again, F1 is the Help key, and Alt
# with the underlined letter works the button "_Press Me".
at 400 280
xdotool key x
expect "class=VANILLAKEY code=120 gadget=-1" "the key x"
xdotool key F1
expect "class=RAWKEY code=95 gadget=-1" "F1 (the Help key)"
xdotool key alt+p
tries=0
until [ "$(count "class=GADGETUP code=0 gadget=0")" -ge 2 ]; do
    tries=$((tries + 1))
    [ $tries -gt 100 ] && fail "Alt+P did not press the button \"_Press Me\""
    sleep 0.05
done

import -window root "$output/fltk_demo.png" 2>/dev/null

# Ctrl+R is the command key of "Requester...": the requester is modal and
# Return takes its button; then the main window works again.
xdotool key ctrl+r
expect "class=MENUPICK code=63488 gadget=-1" "Ctrl+R"
requester=$(timeout 10 xdotool search --sync --name "^Requester\$" | head -n 1)
[ -n "$requester" ] || fail "the requester did not appear"
eval "$(xdotool getwindowgeometry --shell "$requester")"
import -window root "$output/fltk_demo_requester.png" 2>/dev/null
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key Return
expect_gone "Requester" "Return did not close the requester"

# Ctrl+F shows the file requester (FLTK's file chooser); Escape cancels it.
at 400 280
xdotool key ctrl+f
expect "class=MENUPICK code=63584 gadget=-1" "Ctrl+F"
chooser=$(timeout 10 xdotool search --sync --name "^Choose a file\$" | head -n 1)
[ -n "$chooser" ] || fail "the file requester did not appear"
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 10)) key Escape
expect_gone "Choose a file" "Escape did not cancel the file requester"

# Ctrl+Q picks "Quit" (menu 0, item 5) and the demo ends.
at 400 280
xdotool key ctrl+q
expect "class=MENUPICK code=63648 gadget=-1" "Ctrl+Q"
tries=0
while kill -0 $pid 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -gt 100 ] && fail "the demo did not end after Quit"
    sleep 0.05
done
wait $pid
status=$?
trap - EXIT
[ $status -eq 0 ] || fail "the demo ended with exit code $status"
echo "PASS"
