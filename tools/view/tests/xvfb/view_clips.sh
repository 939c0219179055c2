#!/bin/sh
# vorbix-view shows a text clip and a picture clip from the clip directory
# in windows titled by the clip, and File/Quit (Ctrl+Q) closes them.
. "$(dirname "$0")/common.sh"

corpus=${VORBIX_CORPUS_DIR:?VORBIX_CORPUS_DIR is not set}
[ -f "$corpus/ilbm/worldmap.iff" ] || skip "the picture corpus is missing"

# Unit 0: FORM FTXT with one CHRS chunk of 22 bytes.
printf 'FORM\000\000\000\042FTXTCHRS\000\000\000\026Hello from clip unit 0' >"$scratch/clips/0"
cp "$corpus/ilbm/worldmap.iff" "$scratch/clips/3"

# Shows the unit's clip file, waits for its window, keeps a screenshot and
# closes the window with File/Quit.
view_clip() {
    unit=$1 title=$2 picture=$3 colours=$4
    timeout 120 "$viewer" "$scratch/clips/$unit" &
    viewer_pid=$!
    window=$(window_titled "$title")
    [ -n "$window" ] || fail "no window titled '$title' for clip $unit"
    screenshot "$window" "$picture" "$colours"
    press "$window" ctrl+q
    expect_exit $viewer_pid 0 "vorbix-view on clip $unit"
}

view_clip 0 '^vorbix-view: 0$' view-text-clip.png 3
view_clip 3 '^vorbix-view: 3 - 320x200, ' view-picture-clip.png 16
