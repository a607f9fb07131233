# Sourced by tests/e2e/run.sh and scripts/play: the game's screen at
# 1920 x 1080 as the room sees it, a virtual display to show it on, real
# pointer events, and ImageMagick reads of what is on the screen.

# The board: 6 x 5 cells of 310 x 170 on a 320 x 180 grid (theme names in
# column 0, prices in 1..5), the score bar below from y 900.
readonly CELL_W=310 CELL_H=170 CELL_STEP_X=320 CELL_STEP_Y=180
readonly BOARD_H=900
readonly LABEL_Y=900 LABEL_H=180
readonly LABEL_X=(1 641 1279) LABEL_W=(640 638 640)
# The title screen's score bar and start button.
readonly TITLE_LABEL_Y=942 TITLE_LABEL_H=80
readonly TITLE_LABEL_X=(1 233 1705) TITLE_LABEL_W=(232 1472 214)
readonly START_X=960 START_Y=1050
# Points of the title picture's dark-blue sky, away from its stars and lettering.
readonly TITLE_SKY=(10,10 960,10 1880,60 40,200 20,600 1900,500)
# The question window, centred: its page above a white strip of buttons.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/page-area.sh"
readonly WIN_W=$PAGE_AREA_W WIN_H=$((PAGE_AREA_H + STRIP_H))
readonly WIN_X=$(centred 1920 "$WIN_W") WIN_Y=$(centred 1080 "$WIN_H")
readonly PAGE_H=$PAGE_AREA_H
readonly STRIP_Y=$((WIN_Y + PAGE_H))
# Centres of the verdict buttons: player 1 green, red, player 2 green, red, ...
readonly VERDICT_X=(618 682 882 937 1130 1194) VERDICT_Y=$((STRIP_Y + 25))

readonly PAGE_GEOMETRY=${WIN_W}x${PAGE_H}+${WIN_X}+${WIN_Y}
readonly WINDOW_GEOMETRY=${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}
readonly BOARD_GEOMETRY=1920x${BOARD_H}+0+0

cell_geometry() { echo "${CELL_W}x${CELL_H}+$(($2 * CELL_STEP_X))+$(($1 * CELL_STEP_Y))"; }
cell_centre() { echo "$(($2 * CELL_STEP_X + CELL_W / 2)) $(($1 * CELL_STEP_Y + CELL_H / 2))"; }
label_geometry() { echo "${LABEL_W[$1]}x${LABEL_H}+${LABEL_X[$1]}+${LABEL_Y}"; }
title_label_geometry() { echo "${TITLE_LABEL_W[$1]}x${TITLE_LABEL_H}+${TITLE_LABEL_X[$1]}+${TITLE_LABEL_Y}"; }

# Starts Xvfb at 1920 x 1080 on a free display number (the server writes the
# number it took once it is up) and exports DISPLAY. Sets XVFB_PID. It never
# resets, since a reset as its last client goes (one xdotool search of many)
# would refuse a program that connects meanwhile.
start_xvfb() {
  local dir=$1 tries=100
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp -noreset \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  while [[ ! -s $dir/display ]] && ((tries-- > 0)); do sleep 0.1; done
  if [[ ! -s $dir/display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$(head -1 "$dir/display")
  unset WAYLAND_DISPLAY
}

# shot FILE [GEOMETRY]: the screen, or a part of it, as it is now.
shot() {
  if [[ -n ${2:-} ]]; then
    import -window root -crop "$2" +repage "$1"
  else
    import -window root "$1"
  fi
}

click() { xdotool mousemove --sync "$1" "$2" click 1; }

# poll SECONDS COMMAND...: runs COMMAND every 100 ms until it succeeds or the
# time is up.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# pixels FILE X,Y...: "R G B" (0..255) of each point, one a line.
pixels() {
  local file=$1 format="" p
  shift
  for p in "$@"; do
    format+="%[fx:int(255*p{$p}.r+.5)] %[fx:int(255*p{$p}.g+.5)] %[fx:int(255*p{$p}.b+.5)]\n"
  done
  convert "$file" -format "$format" info:
}

# region_counts ARGS... -- GEOMETRY...: the white pixels in each part of the
# black-and-white picture that the ImageMagick ARGS make, one count a line.
# One process for all the parts, so a picture is read once.
region_counts() {
  local make=() parts=() g
  while [[ $1 != -- ]]; do
    make+=("$1")
    shift
  done
  shift
  for g in "$@"; do
    parts+=('(' mpr:map -crop "$g" +repage -format '%[fx:round(mean*w*h)]\n' -write info: +delete ')')
  done
  convert "${make[@]}" -write mpr:map "${parts[@]}" null:
}

# colour_counts FILE COLOUR FUZZ GEOMETRY...: pixels within FUZZ of COLOUR.
colour_counts() {
  local file=$1 colour=$2 fuzz=$3
  shift 3
  region_counts "$file" -alpha off -fuzz "$fuzz" -fill black +opaque "$colour" -fill white -opaque "$colour" -- "$@"
}

# lit_counts FILE GEOMETRY...: pixels brighter than 5 %.
lit_counts() {
  local file=$1
  shift
  region_counts "$file" -alpha off -colorspace gray -threshold 5% -- "$@"
}

# ImageMagick arguments that make of two pictures the map of the pixels
# where they differ by more than 5 % in red, green or blue.
readonly DIFFERENCE=(-compose difference -composite -channel RGB -separate -evaluate-sequence max -threshold 5%)

# differing_counts A B GEOMETRY...: pixels where the two pictures differ by
# more than 5 % in red, green or blue. Both are cut to the parts' bounding
# box first: a difference of whole screens is slow.
differing_counts() {
  local a=$1 b=$2 g w h x y left=1000000 top=1000000 right=0 bottom=0 parts=()
  shift 2
  for g in "$@"; do
    [[ $g =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    left=$((x < left ? x : left)) top=$((y < top ? y : top))
    right=$((x + w > right ? x + w : right)) bottom=$((y + h > bottom ? y + h : bottom))
  done
  for g in "$@"; do
    [[ $g =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]
    parts+=("${BASH_REMATCH[1]}x${BASH_REMATCH[2]}+$((BASH_REMATCH[3] - left))+$((BASH_REMATCH[4] - top))")
  done
  region_counts "$a" "$b" -crop $((right - left))x$((bottom - top))+$left+$top +repage \
    "${DIFFERENCE[@]}" -- "${parts[@]}"
}

# differing A B: pixels where two pictures of one size differ by more than 5 %.
differing() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 >/dev/null || true; }

# all_counts N MIN [MAX]: the N counts on stdin are all there and each is
# at least MIN (and at most MAX).
all_counts() {
  local want=$1 min=$2 max=${3:-1000000000} got=0 n
  while read -r n; do
    [[ $n =~ ^[0-9]+$ ]] && ((n >= min && n <= max)) || return 1
    got=$((got + 1))
  done
  ((got == want))
}

# all_pixels N PREDICATE: the N "R G B" lines on stdin are all there and
# each passes PREDICATE R G B.
all_pixels() {
  local want=$1 predicate=$2 got=0 r g b
  while read -r r g b; do
    "$predicate" "$r" "$g" "$b" || return 1
    got=$((got + 1))
  done
  ((got == want))
}

is_dark_blue() { (($3 >= 35 && $3 >= 2 * $1 && $3 >= $2 + 15 && $1 < 40)); }
is_white() { (($1 >= 250 && $2 >= 250 && $3 >= 250)); }

# title_shown FILE: the title picture's sky and a lime score in each of the
# three places of the title screen's score bar.
title_shown() {
  all_pixels ${#TITLE_SKY[@]} is_dark_blue < <(pixels "$1" "${TITLE_SKY[@]}") \
    && all_counts 3 40 < <(colour_counts "$1" lime 10% \
      "$(title_label_geometry 0)" "$(title_label_geometry 1)" "$(title_label_geometry 2)")
}

# board_shown FILE: the five theme names in yellow and black between the cells.
board_shown() {
  local r themes=()
  for r in 0 1 2 3 4; do themes+=("$(cell_geometry $r 0)"); done
  all_counts 5 30 < <(colour_counts "$1" yellow 20% "${themes[@]}") \
    && all_counts 1 0 0 < <(lit_counts "$1" 10x${BOARD_H}+${CELL_W}+0)
}

# strip_shown FILE: white at points of the question window's strip, between
# and beside its buttons, down to its grey bottom line.
strip_shown() {
  local points=() x
  for x in $((WIN_X + 1)) $((WIN_X + 250)) $((WIN_X + 470)) $((WIN_X + 740)) $((WIN_X + WIN_W - 2)); do
    points+=("$x,$((STRIP_Y + 24))" "$x,$((WIN_Y + WIN_H - 2))")
  done
  all_pixels ${#points[@]} is_white < <(pixels "$1" "${points[@]}")
}
