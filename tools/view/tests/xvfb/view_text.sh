#!/bin/sh
# vorbix-view shows a text in every script as written and hands it on whole:
# Select All and Copy put the whole text on the clipboard, and a line
# dragged over with the mouse becomes the primary selection.
. "$(dirname "$0")/common.sh"
command -v xclip >/dev/null 2>&1 || skip "xclip is not installed"

text="$scratch/scripts.txt"
printf '%s\n' 'jane.doe@example.com wrote:' '@Override & Tom && Jerry' "$(printf '\ttabbed\tcolumns')" \
    '日本語のテキスト 中文 한국어' 'שלום עולם, 123' 'مرحبا بالعالم' 'नमस्ते दुनिया' '😀 🎉 👍🏽' >"$text"

timeout 120 "$viewer" "$text" &
viewer_pid=$!
window=$(window_titled '^vorbix-view: scripts.txt$')
[ -n "$window" ] || fail "no window titled 'vorbix-view: scripts.txt'"
screenshot "$window" view-text-scripts.png 8

press "$window" ctrl+a ctrl+c
copied=$(timeout 10 xclip -o -selection clipboard; printf x)
[ "$copied" = "$(cat "$text"; printf x)" ] || fail "Select All and Copy gave '$copied'"

# The first line lies just under the menu bar (28 pixels); a drag from the
# left edge past its end selects it whole.
xdotool mousemove --window "$window" 3 38 mousedown 1 mousemove --window "$window" 600 38 mouseup 1
primary=$(timeout 10 xclip -o -selection primary)
[ "$primary" = "jane.doe@example.com wrote:" ] || fail "the dragged-over line gave '$primary'"

press "$window" ctrl+q
expect_exit $viewer_pid 0 "vorbix-view on scripts.txt"
