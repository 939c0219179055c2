#!/bin/sh
# Help... runs "MultiView Vorbix.guide" from whatever directory Vorbix was
# started in: vorbix-view finds the guide in HELP: (the build's share
# folder), shows its Main page and moves through it with its buttons.
. "$(dirname "$0")/common.sh"

[ -f "$binary_dir/share/vorbix/docs/Vorbix.guide" ] ||
    fail "the build has no share/vorbix/docs/Vorbix.guide (is docs/ part of the build?)"
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere" || fail "cannot enter $scratch/elsewhere"

timeout 120 "$viewer" Vorbix.guide &
viewer_pid=$!
window=$(window_titled '^vorbix-view: Vorbix.guide - Vorbix$')
[ -n "$window" ] || fail "no window titled 'vorbix-view: Vorbix.guide - Vorbix'"
screenshot "$window" view-help-main.png 3

# Under the menu bar (28 pixels) the guide's button bar: "Browse >" (the
# fourth button) leads to the next page, "Retrace" (the second) back to Main.
xdotool mousemove --window "$window" 331 42 click 1
await_title "$window" '^vorbix-view: Vorbix.guide - What Vorbix is$'
screenshot "$window" view-help-introduction.png 3
xdotool mousemove --window "$window" 143 42 click 1
await_title "$window" '^vorbix-view: Vorbix.guide - Vorbix$'

press "$window" ctrl+q
expect_exit $viewer_pid 0 "vorbix-view on Vorbix.guide"
