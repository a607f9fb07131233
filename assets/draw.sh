#!/bin/sh
# Draws the game's pictures: the title screen and the players' green and red buttons.
# Needs ImageMagick (imagemagick) and the DejaVu fonts (fonts-dejavu-core).
# Run from anywhere; the JPEGs land next to this script.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Title: 960 x 601, shown stretched over the whole screen, so the lettering is large
# and there is no fine detail that would blur into mush when scaled up.
w=960
h=601

# Dark-blue gradient from top to bottom.
convert -size ${w}x${h} gradient:'#0b1a4a'-'#020614' "$work/back.png"

# Faint board of price squares behind the title, echoing the game board.
grid=""
for row in 0 1 2 3 4; do
    for col in 0 1 2 3 4 5; do
        x=$((40 + col * 150))
        y=$((30 + row * 110))
        grid="$grid roundrectangle $x,$y $((x + 130)),$((y + 90)) 10,10"
    done
done
# The first column stands for the themes, the other five carry the prices; the row
# behind the title stays blank so the numbers do not show through the letters.
prices=""
for row in 0 1 3 4; do
    for col in 1 2 3 4 5; do
        prices="$prices text $((105 + col * 150 - 480)),$((75 + row * 110 - 300)) '$((col * 100))'"
    done
done
convert -size ${w}x${h} xc:none -fill '#3a5cc81c' -stroke '#6f8ff040' -strokewidth 2 \
    -draw "$grid" -stroke none -fill '#8aa4ff30' -font "$font" -pointsize 34 \
    -gravity center -draw "$prices" "$work/grid.png"

# Stars: a fixed scatter (no randomness, so every run draws the same picture).
stars=""
for p in 37,52 112,488 175,140 233,560 298,38 361,470 420,95 489,575 533,22 \
         602,520 655,120 718,455 781,60 846,540 903,160 925,400 70,300 140,215 \
         880,300 820,230 60,560 500,470 265,250 690,260; do
    x=${p%,*}
    y=${p#*,}
    stars="$stars circle $x,$y $((x + 2)),$y"
done
convert -size ${w}x${h} xc:none -fill '#e8eeffd0' -draw "$stars" \
    \( +clone -blur 0x4 \) -compose screen -composite "$work/stars.png"

# The title itself: light lettering with a soft golden glow and a drop shadow for depth.
title="Тримбола"
convert -size ${w}x${h} xc:none -font "$font" -pointsize 150 -gravity center \
    -fill '#000000c0' -annotate +6+10 "$title" -blur 0x8 "$work/shadow.png"
convert -size ${w}x${h} xc:none -font "$font" -pointsize 150 -gravity center \
    -fill '#ffc84a' -annotate +0-10 "$title" -blur 0x14 "$work/glow.png"
convert -size ${w}x${h} xc:none -font "$font" -pointsize 150 -gravity center \
    -stroke '#2a3f8a' -strokewidth 3 -fill '#f4f6ff' -annotate +0-10 "$title" \
    "$work/text.png"

convert "$work/back.png" "$work/grid.png" -composite "$work/stars.png" -composite \
    "$work/shadow.png" -composite "$work/glow.png" -composite "$work/text.png" -composite \
    -strip -sampling-factor 4:2:0 -quality 88 "$here/title.jpg"

# Buttons: a glossy rounded square on white, drawn at four times the size and scaled
# down, which gives smooth edges. Arguments: output file, width, height, edge colour,
# body colour, light colour.
button() {
    out=$1
    bw=$2
    bh=$3
    edge=$4
    body=$5
    light=$6
    s=4
    W=$((bw * s))
    H=$((bh * s))
    m=$((3 * s))          # white margin around the square
    r=$((18 * s))         # corner radius
    e=$((4 * s))          # width of the darker edge
    x1=$m
    y1=$m
    x2=$((W - 1 - m))
    y2=$((H - 1 - m))

    # Darker edge: the full rounded square.
    convert -size ${W}x${H} xc:white -fill "$edge" \
        -draw "roundrectangle $x1,$y1 $x2,$y2 $r,$r" "$work/b1.png"

    # Body: a vertical gradient, lighter at the bottom as if lit from below through the
    # glass, clipped to a rounded square inset by the edge width.
    convert -size ${W}x${H} gradient:"$body"-"$light" "$work/bgrad.png"
    convert -size ${W}x${H} xc:black -fill white \
        -draw "roundrectangle $((x1 + e)),$((y1 + e)) $((x2 - e)),$((y2 - e)) $((r - e)),$((r - e))" \
        "$work/bmask.png"
    convert "$work/b1.png" "$work/bgrad.png" "$work/bmask.png" -composite "$work/b2.png"

    # Gloss: a white shine over the upper half, fading downwards.
    gx1=$((x1 + e + 3 * s))
    gy1=$((y1 + e + 2 * s))
    gx2=$((x2 - e - 3 * s))
    gy2=$((y1 + (y2 - y1) / 2))
    convert -size ${W}x${H} xc:black -fill white \
        -draw "roundrectangle $gx1,$gy1 $gx2,$gy2 $((r - e - 2 * s)),$((r - e - 2 * s))" \
        "$work/gshape.png"
    convert -size ${W}x${H} gradient:'#c8c8c8'-'#202020' "$work/gfade.png"
    convert "$work/gshape.png" "$work/gfade.png" -compose multiply -composite \
        -blur 0x$((s)) "$work/galpha.png"
    convert -size ${W}x${H} xc:white "$work/galpha.png" -alpha off -compose copy_opacity \
        -composite "$work/gloss.png"
    convert "$work/b2.png" "$work/gloss.png" -compose over -composite \
        -resize "${bw}x${bh}!" -strip -quality 92 "$out"
}

button "$here/green.jpg" 107 106 '#0d5a12' '#1f9e2a' '#7ee06a'
button "$here/red.jpg" 107 103 '#6e0c0c' '#c41e1e' '#ff7a5c'
