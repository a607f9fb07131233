#!/bin/sh
# Makes fon.mp3, the cheerful background tune played while a question is open.
# Everything is synthesised with SoX (package sox): a C-Am-F-G progression played
# four times with a pad, a bouncing bass, a lead melody and a kick-snare-hat beat,
# then a closing C chord. About 31 seconds. LAME (package lame) encodes it and heads
# the file with its length; without one the media player has to play the track
# through in silence to learn it, and the game starts half a second later.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
"$here/../scripts/setup"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=44100
# One eighth note in samples. A whole number of samples keeps every part on the
# same grid however the notes are strung together (10000 samples is about 132 bpm).
eighth=10000

# SoX's repeatable mode seeds the noise and dither alike every run, so the same
# script always gives the same file.
sox() {
    command sox -R "$@"
}

# raw FILE EFFECTS...: a 16-bit mono sound made from nothing. Synth writes at full
# scale; the few decibels taken off leave room for mixing.
raw() {
    sox -q -r $rate -c 1 -b 16 -n "$@" gain -3
}

# tone FILE TYPE NOTE EIGHTHS: one note with a short attack and a decaying tail, so
# notes joined end to end neither click nor smear into each other.
tone() {
    len=$(($4 * eighth))
    raw "$1" synth ${len}s "$2" "$3" fade q 200s ${len}s $((len * 3 / 4))s
}

# part NAME TYPE "NOTE:EIGHTHS ...": a whole line of one instrument, "r" being a rest.
part() {
    name=$1
    type=$2
    list=""
    for item in $3; do
        n=${item%:*}
        d=${item#*:}
        cell="$work/$name-$n-$d.wav"
        if [ ! -e "$cell" ]; then
            if [ "$n" = r ]; then
                raw "$cell" trim 0 $((d * eighth))s
            else
                tone "$cell" "$type" "$n" "$d"
            fi
        fi
        list="$list $cell"
    done
    # shellcheck disable=SC2086 # the list is a set of our own file names without spaces
    sox -q $list "$work/$name.wav"
}

# The progression, one chord a bar, and what each chord gives the pad and the bass.
chords="C Am F G C Am F G C Am F G C Am F G"

pad_of() {
    case $1 in
        C) echo "C4 E4 G4" ;;
        Am) echo "C4 E4 A4" ;;
        F) echo "C4 F4 A4" ;;
        G) echo "B3 D4 G4" ;;
    esac
}

bass_of() {
    case $1 in
        C) echo "C2:2 C3:2 G2:2 C3:2" ;;
        Am) echo "A1:2 A2:2 E2:2 A2:2" ;;
        F) echo "F1:2 F2:2 C2:2 F2:2" ;;
        G) echo "G1:2 G2:2 D2:2 B1:2" ;;
    esac
}

# Pad: a soft triangle chord held for the whole bar, swelling in and out.
bar=$((8 * eighth))
pads=""
for c in $chords C; do
    chord="$work/pad-$c.wav"
    if [ ! -e "$chord" ]; then
        voices=""
        for n in $(pad_of "$c"); do
            raw "$work/pad-$c-$n.wav" synth ${bar}s triangle "$n" fade t 2000s ${bar}s 6000s
            voices="$voices $work/pad-$c-$n.wav"
        done
        # shellcheck disable=SC2086 # our own file names
        sox -q -m $voices "$chord"
    fi
    pads="$pads $chord"
done
# shellcheck disable=SC2086 # our own file names
sox -q $pads "$work/pad.wav"

bassline=""
for c in $chords; do
    bassline="$bassline $(bass_of "$c")"
done
part bass square "$bassline C2:8"
# A square wave carries the bass on small speakers; rounding off its top keeps it warm.
sox -q "$work/bass.wav" "$work/bass-soft.wav" lowpass 1200

# The tune: a first phrase, an answering phrase higher up, the first again, and the
# answer once more ending on a long C over the closing chord.
a="G4:1 C5:1 E5:2 G5:2 E5:2
   A5:2 G5:1 E5:1 C5:2 E5:2
   F5:1 E5:1 F5:2 A5:2 C6:2
   B5:2 A5:1 G5:1 D5:2 r:2"
b="E5:1 G5:1 C6:2 B5:1 C6:1 G5:2
   A5:1 C6:1 E6:2 D6:1 C6:1 A5:2
   A5:1 F5:1 C6:2 A5:1 C6:1 F6:2
   D6:2 B5:1 G5:1 B5:2 D6:2"
part lead pluck "$a $b $a $b C6:8"

# Beat: kick on one, three and the half beat after three, snare on two and four, a hat
# on every eighth.
raw "$work/kick.wav" synth 4000s sine 150/45 fade q 0 4000s 3600s pad 0 $((eighth - 4000))s
raw "$work/snare.wav" synth 3000s whitenoise gain -6 highpass 1200 fade q 0 3000s 2800s \
    pad 0 $((eighth - 3000))s
raw "$work/hat.wav" synth 800s whitenoise gain -6 highpass 7000 fade q 0 800s 700s \
    pad 0 $((eighth - 800))s gain -3
sox -q -m "$work/kick.wav" "$work/hat.wav" "$work/k.wav"
sox -q -m "$work/snare.wav" "$work/hat.wav" "$work/s.wav"
h="$work/hat.wav"
k="$work/k.wav"
s="$work/s.wav"
drums=""
for c in $chords; do
    drums="$drums $k $h $s $h $k $k $s $h"
done
# shellcheck disable=SC2086 # our own file names
sox -q $drums "$k" "$work/drums.wav"

# Mix with the lead on top, then bring the whole up to just under full scale. The
# fade goes before the reverb, which loses track of the length it would fade to.
sox -q -m -v 0.25 "$work/pad.wav" -v 0.35 "$work/bass-soft.wav" -v 0.45 "$work/lead.wav" \
    -v 0.3 "$work/drums.wav" "$work/mix.wav" \
    fade q 0 -0 1.5 lowpass 9000 gain -3 reverb 20 50 60 gain -n -1
lame --quiet --cbr -b 128 "$work/mix.wav" "$here/fon.mp3"
