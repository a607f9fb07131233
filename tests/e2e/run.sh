#!/usr/bin/env bash
# Plays a whole game through the real program as a host would: the title
# screen, the board, then every price in turn with a verdict for each. It runs
# on its own Xvfb and PulseAudio null sink, clicks with real pointer events
# (xdotool) and judges what the room would see and hear from screenshots
# (ImageMagick) and a recording of the sound (parec, sox).
#
# Usage: run.sh TRIMBOLA CONTENT_DIR
#   CONTENT_DIR is the demo game or one written the same way by trimbola-author:
#   each page starts with a header of its theme on the left and its price on
#   the right. KEEP=1 keeps the shots, the recording and the logs.
set -Eeuo pipefail
exe=$(realpath "$1")
content=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/screen.sh"

readonly PAGE_AREA=$((WIN_W * PAGE_H))
# Sound: 16-bit stereo at 44.1 kHz; music is heard above HEARD, silence is
# below SILENT (RMS amplitude, full scale 1).
readonly RATE=44100 HEARD=0.02 SILENT=0.002

work=$(mktemp -d "${TMPDIR:-/tmp}/trimbola-e2e.XXXXXX")
shots=$work/shots
mkdir -p "$work/play" "$work/home" "$work/run" "$shots"
chmod 700 "$work/run"
# A private session: nothing here reaches a real user's desktop or sound.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
export QT_QPA_PLATFORM=xcb

game_pid='' parec_pid='' pulse_pid='' XVFB_PID='' passed=''
cleanup() {
  [[ -n $game_pid ]] && kill -- "-$game_pid" 2>/dev/null
  [[ -n $parec_pid ]] && kill "$parec_pid" 2>/dev/null
  [[ -n $pulse_pid ]] && kill "$pulse_pid" 2>/dev/null
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  if [[ -z $passed || -n ${KEEP:-} ]]; then
    echo "e2e: shots, sound and logs kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM
trap 'echo "e2e: FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

say() { echo "e2e: $*"; }
fail() {
  echo "e2e: FAIL: $*" >&2
  if [[ -s $work/game.log ]]; then
    echo "e2e: the end of the game's log:" >&2
    tail -5 "$work/game.log" >&2
  fi
  exit 1
}
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
game_running() { kill -0 "$game_pid" 2>/dev/null || fail "the game exited"; }

# --- sound --------------------------------------------------------------------
# One recording of the null sink runs through the whole game; a stretch of it
# is taken by the byte marks of its start and end.

audio_mark() { local n; n=$(stat -c %s "$work/sound.raw"); echo $((n / 4 * 4)); }
# audio_after MARK MS: waits until MS of sound has been recorded past MARK,
# then prints the mark there.
audio_after() {
  local want=$(($1 + RATE * 4 * $2 / 1000 / 4 * 4))
  poll 10 eval '(($(audio_mark) >= want))' || fail "the sound recording stalled"
  echo "$want"
}
# rms FROM TO: RMS amplitude of the recording between two marks.
rms() {
  local level
  level=$(sox -t raw -r $RATE -e signed -b 16 -c 2 "$work/sound.raw" -n trim $(($1 / 4))s $((($2 - $1) / 4))s stat 2>&1 \
    | awk '/^RMS +amplitude/ { print $3 }')
  [[ $level =~ ^[0-9]+\.[0-9]+$ ]] || fail "sox could not read the recording"
  echo "$level"
}
louder() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# heard WHAT: the music is playing over the next second.
heard() {
  local from to level
  from=$(audio_mark)
  to=$(audio_after "$from" 1000)
  level=$(rms "$from" "$to")
  louder "$level" $HEARD \
    || fail "$1: no music heard (RMS $level over 1 s); $(onset "$from"); the game's sound streams: $(streams)"
  sound_levels+=("$level")
}
streams() {
  pactl list sink-inputs | awk '/^Sink Input/ { n++ } /Corked: yes/ { c++ } /Mute: yes/ { m++ }
    END { printf "%d, %d of them paused, %d muted", n, c, m }'
}
# onset FROM: when the music began after FROM, looking up to 10 s on.
onset() {
  local step=$((RATE * 4 / 10)) at=$1 i
  for ((i = 0; i < 100; i++, at += step)); do
    audio_after "$at" 100 >/dev/null
    louder "$(rms "$at" $((at + step)))" $HEARD && { echo "it began $((i * 100)) ms later"; return; }
  done
  echo "none in the next 10 s"
}
# silent WHAT: no sound over half a second, once what the player had queued
# has drained.
silent() {
  local from to level
  from=$(audio_after "$(audio_mark)" 300)
  to=$(audio_after "$from" 500)
  level=$(rms "$from" "$to")
  louder $SILENT "$level" || fail "$1: the music still plays (RMS $level over 0.5 s)"
  silence_levels+=("$level")
}
sound_levels=() silence_levels=()

# --- start --------------------------------------------------------------------

cp "$exe" "$work/play/trimbola"
for file in tema.txt fon.mp3 t{1..5}v{1..5}.mht; do
  [[ -f $content/$file ]] || fail "$content has no $file"
  cp "$content/$file" "$work/play/"
done

start_xvfb "$work"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --load="module-null-sink sink_name=null" \
  --load=module-native-protocol-unix >"$work/pulse.log" 2>&1 &
pulse_pid=$!
poll 10 pactl info >/dev/null 2>&1 || fail "PulseAudio did not start: $(cat "$work/pulse.log")"
pactl set-default-sink null
parec -d null.monitor --format=s16le --rate=$RATE --channels=2 --latency-msec=20 \
  >"$work/sound.raw" 2>"$work/parec.log" &
parec_pid=$!

started=$(now_ms)
(cd "$work/play" && exec setsid ./trimbola) >"$work/game.log" 2>&1 &
game_pid=$!

# --- the title screen ---------------------------------------------------------

title_now() { game_running && shot "$shots/title.png" && title_shown "$shots/title.png"; }
poll 30 title_now || fail "no title screen (its sky and three lime scores) within 30 s: $shots/title.png"
say "title screen: the picture and three lime \"0\" after $(($(now_ms) - started)) ms"
heard "the title screen"
say "title screen: music at RMS ${sound_levels[0]}"
sound_levels=()

# --- the board ----------------------------------------------------------------

# counts_of N COMMAND...: the counts COMMAND prints, into `counts`; all N of
# them must come.
counts_of() {
  local want=$1
  shift
  mapfile -t counts < <("$@")
  ((${#counts[@]} == want)) || fail "could not read the screen: $*"
}

# check_board FILE: the board of a new game, every price on it.
check_board() {
  local shot=$1 r c i cells=() below=() beside=() gaps=() labels=() yellow
  for r in 0 1 2 3 4; do
    for c in 0 1 2 3 4 5; do cells+=("$(cell_geometry $r $c)"); done
  done
  counts_of 30 colour_counts "$shot" yellow 20% "${cells[@]}"
  yellow=("${counts[@]}")
  counts_of 30 colour_counts "$shot" blue 20% "${cells[@]}"
  for ((i = 0; i < 30; i++)); do
    r=$((i / 6 + 1)) c=$((i % 6))
    if ((c == 0)); then
      ((yellow[i] >= 30 && counts[i] == 0)) \
        || fail "board: theme $r shows ${yellow[i]} yellow and ${counts[i]} blue pixels: $shot"
    else
      ((counts[i] >= 1000 && yellow[i] == 0)) \
        || fail "board: price $r,$c shows ${counts[i]} blue and ${yellow[i]} yellow pixels: $shot"
    fi
  done
  # Each column holds one price: a cell looks like the one below it, and
  # unlike the one beside it.
  for r in 0 1 2 3; do
    for c in 1 2 3 4 5; do below+=("$(cell_geometry $r $c)"); done
  done
  counts_of 20 region_counts "$shot" '(' "$shot" -roll +0-$CELL_STEP_Y ')' "${DIFFERENCE[@]}" -- "${below[@]}"
  for ((i = 0; i < 20; i++)); do
    ((counts[i] <= 20)) || fail "board: price $((i / 5 + 1)),$((i % 5 + 1)) is unlike the one below it: $shot"
  done
  for c in 1 2 3 4; do beside+=("$(cell_geometry 0 $c)"); done
  counts_of 4 region_counts "$shot" '(' "$shot" -roll -$CELL_STEP_X+0 ')' "${DIFFERENCE[@]}" -- "${beside[@]}"
  for ((i = 0; i < 4; i++)); do
    ((counts[i] >= 300)) || fail "board: columns $((i + 1)) and $((i + 2)) show the same price: $shot"
  done
  for c in 0 1 2 3 4 5; do gaps+=(10x${BOARD_H}+$((c * CELL_STEP_X + CELL_W))+0); done
  for r in 0 1 2 3 4; do gaps+=(1920x10+0+$((r * CELL_STEP_Y + CELL_H))); done
  counts_of 11 lit_counts "$shot" "${gaps[@]}"
  for ((i = 0; i < 11; i++)); do
    ((counts[i] == 0)) || fail "board: ${counts[i]} lit pixels in the gap ${gaps[i]}: $shot"
  done
  labels=("$(label_geometry 0)" "$(label_geometry 1)" "$(label_geometry 2)")
  counts_of 3 colour_counts "$shot" lime 10% "${labels[@]}"
  for i in 0 1 2; do
    ((counts[i] >= 40)) || fail "board: score $((i + 1)) shows ${counts[i]} lime pixels: $shot"
  done
}

board_now() { game_running && shot "$shots/board.png" && board_shown "$shots/board.png"; }
t=$(now_ms)
click $START_X $START_Y
poll 10 board_now || fail "no board after the start button: $shots/board.png"
say "board: shown $(($(now_ms) - t)) ms after the start button"
check_board "$shots/board.png"
silent "the board"
say "board: yellow themes, blue prices, black gaps, lime scores, music stopped (RMS ${silence_levels[0]})"
silence_levels=()

# --- the questions ------------------------------------------------------------

# The lines of pixels just outside the question window's edges, then on them.
ring=(
  $((WIN_W + 2))x1+$((WIN_X - 1))+$((WIN_Y - 1)) $((WIN_W + 2))x1+$((WIN_X - 1))+$((WIN_Y + WIN_H))
  1x${WIN_H}+$((WIN_X - 1))+${WIN_Y} 1x${WIN_H}+$((WIN_X + WIN_W))+${WIN_Y}
  ${WIN_W}x1+${WIN_X}+${WIN_Y} ${WIN_W}x1+${WIN_X}+$((WIN_Y + WIN_H - 1))
  1x${WIN_H}+${WIN_X}+${WIN_Y} 1x${WIN_H}+$((WIN_X + WIN_W - 1))+${WIN_Y}
)
readonly EDGE=$((2 * WIN_W + 2 * WIN_H))
# The pages' headers, within the page: the theme name and the price.
readonly THEME_HEADER=540x36+4+2 PRICE_HEADER=150x36+$((WIN_W - 155))+2

# page_now BOARD_PAGE PREVIOUS_PAGE: the page area has settled on something
# that is neither the board nor the previous question's page nor blank.
# Sets `why` to what it still shows.
page_now() {
  local board=$1 previous=$2 stable=0
  game_running
  shot "$work/page.png" "$PAGE_GEOMETRY"
  [[ -f $work/page-last.png ]] && (($(differing "$work/page.png" "$work/page-last.png") <= 20)) && stable=1
  cp "$work/page.png" "$work/page-last.png"
  why="the page area never settled"
  ((stable)) || return 1
  why="the page area still shows the board"
  (($(differing "$work/page.png" "$board") > PAGE_AREA / 4)) || return 1
  why="the page area still shows the previous question's page"
  [[ -z $previous ]] || (($(differing "$work/page.png" "$previous") > 1000)) || return 1
  why="the page area is blank"
  convert "$work/page.png" -format '%[fx:standard_deviation > 0.03]' info: | grep -qx 1
}

# closed_now EXPECTED FILE: where the question window was, the board shows again.
closed_now() {
  game_running
  shot "$2"
  (($(differing_counts "$2" "$1" "$WINDOW_GEOMETRY") <= 10))
}

# same_header KIND REFS KEY PAGE: the header's theme (or price) on PAGE is
# the one on the pages of its row (or column) seen before; on the first page
# of a row (or column), it is unlike those of every other.
declare -A theme_refs=() price_refs=()
same_header() {
  local kind=$1 key=$3 page=$4 geometry other
  local -n refs=$2
  geometry=$([[ $kind == theme ]] && echo "$THEME_HEADER" || echo "$PRICE_HEADER")
  if [[ -n ${refs[$key]:-} ]]; then
    (($(differing_counts "$page" "${refs[$key]}" "$geometry") <= 20)) \
      || fail "$question: the $kind in its page's header is not the one on $(basename "${refs[$key]}" -page.png): $page"
    return
  fi
  for other in "${refs[@]}"; do
    (($(differing_counts "$page" "$other" "$geometry") > 20)) \
      || fail "$question: the $kind in its page's header is the one on $(basename "$other" -page.png): $page"
  done
  refs[$key]=$page
}

pages=() page_ms=() close_ms=()
previous_page=
board=$shots/board.png
for row in 0 1 2 3 4; do
  for column in 1 2 3 4 5; do
    k=$((row * 5 + column - 1))
    question=t$((row + 1))v$column
    verdict=$((k % 6)) player=$((k % 6 / 2))
    q=$shots/$question.png page=$shots/$question-page.png after=$shots/$question-closed.png
    expected=$work/expected.png
    read -r x y < <(cell_centre $row $column)
    # The board as it should be once this price has gone, and its part under the page.
    convert "$board" -fill black -draw "rectangle $((x - CELL_W / 2)),$((y - CELL_H / 2)) $((x + CELL_W / 2 - 1)),$((y + CELL_H / 2 - 1))" "$expected"
    convert "$expected" -crop "$PAGE_GEOMETRY" +repage "$work/board-page.png"

    rm -f "$work/page-last.png"
    t=$(now_ms)
    click "$x" "$y"
    poll 15 page_now "$work/board-page.png" "$previous_page" || fail "$question: $why: $work/page.png"
    page_ms+=($(($(now_ms) - t)))
    cp "$work/page.png" "$page"
    shot "$q"

    # The window stands in its place: the board shows up to its edges and
    # nowhere on them, and its white strip of buttons is at its foot.
    counts_of 8 differing_counts "$q" "$expected" "${ring[@]}"
    n=$((counts[0] + counts[1] + counts[2] + counts[3]))
    ((n <= 4)) || fail "$question: $n pixels just around the question window are not the board's: $q"
    n=$((counts[4] + counts[5] + counts[6] + counts[7]))
    ((n >= EDGE * 9 / 10)) || fail "$question: the question window is not at x $WIN_X..$((WIN_X + WIN_W - 1)), y $WIN_Y..$((WIN_Y + WIN_H - 1)): its edges show the board at $((EDGE - n)) of $EDGE pixels: $q"
    strip_shown "$q" || fail "$question: no white strip of buttons at the foot of the window: $q"

    # The page is this price's own: unlike every page before, with its row's
    # theme and its column's price in its header.
    for other in "${pages[@]}"; do
      (($(differing "$page" "$other") > 1000)) || fail "$question: its page looks like $(basename "$other" -page.png)'s: $q"
    done
    pages+=("$page")
    same_header theme theme_refs $row "$page"
    same_header price price_refs $column "$page"
    heard "$question"

    t=$(now_ms)
    click "${VERDICT_X[verdict]}" $VERDICT_Y
    poll 5 closed_now "$expected" "$after" || fail "$question: the window did not close after the verdict: $after"
    close_ms+=($(($(now_ms) - t)))
    # Only this price has gone from the board, and only the player's score changed.
    counts_of 1 differing_counts "$after" "$expected" "$BOARD_GEOMETRY"
    ((counts[0] <= 10)) || fail "$question: after the verdict the board differs at ${counts[0]} pixels from the one before less this price: $after"
    counts_of 3 differing_counts "$after" "$board" "$(label_geometry 0)" "$(label_geometry 1)" "$(label_geometry 2)"
    for i in 0 1 2; do
      if ((i == player)); then
        ((counts[i] >= 30)) || fail "$question: the verdict left player $((i + 1))'s score as it was: $after"
      else
        ((counts[i] <= 5)) || fail "$question: a verdict for player $((player + 1)) changed player $((i + 1))'s score: $after"
      fi
    done
    silent "$question after its verdict"
    board=$after
    previous_page=$page
  done
  say "row $((row + 1)): five pages shown with music, scored, closed"
done

# --- the end ------------------------------------------------------------------

cells=()
for row in 0 1 2 3 4; do
  for column in 1 2 3 4 5; do cells+=("$(cell_geometry $row $column)"); done
done
counts_of 25 lit_counts "$board" "${cells[@]}"
for ((i = 0; i < 25; i++)); do
  ((counts[i] == 0)) || fail "end: price $((i / 5 + 1)),$((i % 5 + 1)) is still on the board (${counts[i]} lit pixels): $board"
done
counts_of 5 colour_counts "$board" yellow 20% "$(cell_geometry 0 0)" "$(cell_geometry 1 0)" \
  "$(cell_geometry 2 0)" "$(cell_geometry 3 0)" "$(cell_geometry 4 0)"
for ((i = 0; i < 5; i++)); do
  ((counts[i] >= 30)) || fail "end: theme $((i + 1)) has gone from the board: $board"
done
say "end: every price cell is empty, the themes stay"

spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
say "price click to page shown, ms (min / median / max): $(spread "${page_ms[@]}")"
say "verdict to window gone, ms: $(spread "${close_ms[@]}")"
say "music RMS while a question is up: $(spread "${sound_levels[@]}"); after its verdict: $(spread "${silence_levels[@]}")"
say "passed in $(($(now_ms) - started)) ms"
passed=1
