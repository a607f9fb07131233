# Sourced by scripts/bench and tests/e2e/screen.sh: sets PAGE_AREA_W and
# PAGE_AREA_H to the question's page area and STRIP_H to the verdict strip's
# height below it, as game/QuestionPageArea.h defines them, so the scripts
# measure and look at the sizes the game shows.
read_page_area() {
  local header figures
  header=$(dirname "${BASH_SOURCE[0]}")/../game/QuestionPageArea.h
  figures=$(sed -n 's/^inline constexpr AreaSize QuestionPageArea{\([0-9]\+\), \([0-9]\+\)};$/\1 \2/p' "$header")
  read -r PAGE_AREA_W PAGE_AREA_H <<<"$figures" || true
  STRIP_H=$(sed -n 's/^inline constexpr int VerdictStripHeight = \([0-9]\+\);$/\1/p' "$header")
  if [[ ! ${PAGE_AREA_W:-} =~ ^[0-9]+$ || ! ${PAGE_AREA_H:-} =~ ^[0-9]+$ || ! ${STRIP_H:-} =~ ^[0-9]+$ ]]; then
    echo "no question page area or verdict strip height in $header" >&2
    return 1
  fi
}
read_page_area || exit 1
readonly PAGE_AREA_W PAGE_AREA_H STRIP_H

# centred SCREEN SIZE: where a window of SIZE starts on a SCREEN of that
# length (both in one direction), centred the way Qt centres a window.
centred() { echo $((($1 - 1) / 2 - ($2 - 1) / 2)); }
