#!/bin/sh
# vorbix-ed: text typed into the editor and copied with Edit/Copy to Clip 0
# (Ctrl+Shift+C) becomes the FTXT clip of unit 0 in CLIPS:.
. "$(dirname "$0")/common.sh"

note=$scratch/note.txt
timeout 120 "$editor" "$note" &
editor_pid=$!
window=$(window_titled '^vorbix-ed: ')
[ -n "$window" ] || fail "no vorbix-ed window"

xdotool windowfocus --sync "$window" type --delay 30 "Hello Vorbix"
await_title "$window" ' \*$'
press "$window" ctrl+shift+c
tries=0
until [ -s "$scratch/clips/0" ]; do
    tries=$((tries + 1))
    [ $tries -le 300 ] || fail "Copy to Clip 0 left no clip in CLIPS:0"
    sleep 0.1
done
screenshot "$window" ed-copy-to-clip.png 3
press "$window" ctrl+s
await_title "$window" 'note.txt$'
press "$window" ctrl+q
expect_exit $editor_pid 0 "vorbix-ed"

# FORM, 24, FTXT, CHRS, 12, the twelve letters (even: no pad byte).
printf 'FORM\000\000\000\030FTXTCHRS\000\000\000\014Hello Vorbix' >"$scratch/expected"
cmp "$scratch/expected" "$scratch/clips/0" ||
    fail "unit 0 holds $(od -c "$scratch/clips/0" | head -n 3)"
grep -q '^Hello Vorbix' "$note" || fail "the editor did not save the text into $note"
