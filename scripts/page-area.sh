# Sourced by scripts/bench and tests/e2e/screen.sh: sets PAGE_AREA_W and
# PAGE_AREA_H to the question's page area as game/QuestionPageArea.h defines it,
# so the scripts measure and look at the size the game shows.
read_page_area() {
  local header figures
  header=$(dirname "${BASH_SOURCE[0]}")/../game/QuestionPageArea.h
  figures=$(sed -n 's/^inline constexpr AreaSize QuestionPageArea{\([0-9]\+\), \([0-9]\+\)};$/\1 \2/p' "$header")
  read -r PAGE_AREA_W PAGE_AREA_H <<<"$figures" || true
  if [[ ! ${PAGE_AREA_W:-} =~ ^[0-9]+$ || ! ${PAGE_AREA_H:-} =~ ^[0-9]+$ ]]; then
    echo "no question page area in $header" >&2
    return 1
  fi
}
read_page_area || exit 1
readonly PAGE_AREA_W PAGE_AREA_H
