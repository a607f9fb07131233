#!/usr/bin/env bash
# Draws the demo game's pictures with ImageMagick, beside this script.
# Run it again after changing a picture, then scripts/author-demo.
set -euo pipefail
cd "$(dirname "$0")"

font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf # from fonts-dejavu-core
paper='#f6f2e6'
night='#0c1433'
# No time stamps or comments in the files, so the same drawing gives the same bytes.
png() { convert "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "${@: -1}"; }

# Вокруг света, 100: a flag of three vertical stripes.
png -size 450x300 xc:white \
    -fill '#009246' -draw 'rectangle 0,0 149,299' \
    -fill '#ce2b37' -draw 'rectangle 300,0 449,299' \
    -fill none -stroke '#9a9a9a' -strokewidth 2 -draw 'rectangle 1,1 448,298' \
    flag.png

# Космос, 100: a ringed planet among a few stars; the planet is drawn tilted
# around its centre, the ring's far half first so the planet hides it.
tilt='translate 240,180 rotate -18'
png -size 480x360 "xc:$night" \
    -fill '#fff7d6' -stroke none \
    -draw 'circle 40,40 42,40' -draw 'circle 430,60 432,60' -draw 'circle 90,300 92,300' \
    -draw 'circle 400,310 401,310' -draw 'circle 250,30 251,30' -draw 'circle 20,200 21,200' \
    -draw 'circle 460,200 462,200' -draw 'circle 330,340 331,340' \
    -fill none -stroke '#c9b27c' -strokewidth 14 -draw "$tilt ellipse 0,0 200,48 180,360" \
    -stroke none -fill '#e3c27a' -draw "$tilt circle 0,0 0,-95" \
    -fill '#c99f55' -draw "$tilt rectangle -90,-30 90,-18" -draw "$tilt rectangle -92,20 92,30" \
    -fill none -stroke '#c9b27c' -strokewidth 14 -draw "$tilt ellipse 0,0 200,48 0,180" \
    -stroke '#8f7a4a' -strokewidth 3 -draw "$tilt ellipse 0,0 200,48 0,180" \
    saturn.png

# Космос, 300: the seven stars of the dipper, placed by their sky positions.
png -size 480x360 "xc:$night" \
    -fill none -stroke '#5f78c8' -strokewidth 3 \
    -draw 'polyline 435,74 440,165 315,211 263,154 435,74' \
    -draw 'polyline 263,154 170,172 98,190 41,285' \
    -fill '#fff7d6' -stroke none \
    -draw 'circle 435,74 444,74' -draw 'circle 440,165 449,165' -draw 'circle 315,211 323,211' \
    -draw 'circle 263,154 269,154' -draw 'circle 170,172 179,172' -draw 'circle 98,190 107,190' \
    -draw 'circle 41,285 49,285' \
    dipper.png

# Головоломки, 100: two paints and what they make.
png -size 480x240 "xc:$paper" \
    -fill '#1f5fd1' -draw 'circle 80,120 80,50' \
    -fill '#333333' -draw 'rectangle 150,114 190,126' -draw 'rectangle 164,100 176,140' \
    -fill '#f7d21e' -draw 'circle 260,120 260,50' \
    -fill '#333333' -draw 'rectangle 330,106 370,116' -draw 'rectangle 330,124 370,134' \
    -fill white -stroke '#333333' -strokewidth 4 -draw 'circle 420,120 420,62' \
    -stroke none -fill '#333333' -font "$font" -pointsize 72 -gravity center -annotate +180+0 '?' \
    paints.png

# Головоломки, 200: a clock at three o'clock, with longer marks at 12, 3, 6 and 9.
clock=(-size 360x360 "xc:$paper" -fill white -stroke '#333333' -strokewidth 8 -draw 'circle 180,180 180,20')
for hour in $(seq 0 11); do
    if ((hour % 3 == 0)); then mark=(-strokewidth 10 -draw "translate 180,180 rotate $((hour * 30)) line 0,-150 0,-112")
    else mark=(-strokewidth 5 -draw "translate 180,180 rotate $((hour * 30)) line 0,-150 0,-130"); fi
    clock+=(-stroke '#333333' "${mark[@]}")
done
clock+=(-stroke '#333333' -strokewidth 14 -draw 'line 180,180 265,180'
        -strokewidth 8 -draw 'line 180,180 180,62'
        -stroke none -fill '#c0392b' -draw 'circle 180,180 180,166')
png "${clock[@]}" clock.png

# Головоломки, 300: a square cut into three by three.
png -size 340x340 "xc:$paper" \
    -fill none -stroke '#222222' -strokewidth 8 \
    -draw 'rectangle 20,20 320,320' \
    -draw 'line 120,20 120,320' -draw 'line 220,20 220,320' \
    -draw 'line 20,120 320,120' -draw 'line 20,220 320,220' \
    squares.png

# Головоломки, 400: a triangle cut by three lines from its top.
png -size 480x360 "xc:$paper" \
    -fill none -stroke '#222222' -strokewidth 7 \
    -draw 'stroke-linejoin round polygon 240,30 40,330 440,330' \
    -draw 'line 240,30 140,330' -draw 'line 240,30 240,330' -draw 'line 240,30 340,330' \
    triangles.png
