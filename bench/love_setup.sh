# Sourced by the side-by-side scripts: installs LOVE (Debian package "love")
# when it is missing, so every comparison starts from the same peer.
ensure_love() {
  command -v love >/dev/null 2>&1 && return
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing love"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends love
}

# The minimum, median and maximum of the paired ratios given after the name:
# "<name>: x LOVE min …, median …, max … (N rounds)".
ratio_summary() {
  printf '%s\n' "${@:2}" | sort -g | awk -v name="$1" '
    { r[NR] = $1 }
    END {
      median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "%s: x LOVE min %.2f, median %.2f, max %.2f (%d rounds)\n", name, r[1], median, r[NR], NR
    }'
}

# The side-by-side loop: the sourcing script defines run_engine and run_peer,
# each printing a last line that ends in "<rate> fps" (the peer's starts with
# "love:"); they run in turn for PAIRS rounds, the first side changing from
# round to round, and the ratios of the engine's rate to the peer's are
# summarised under the name given.
compare_fps_pairs() {
  local ratios=() engine peer round
  for round in $(seq "${PAIRS:-5}"); do
    # The side that runs first changes from round to round.
    if (( round % 2 )); then
      engine=$(run_engine | tail -n 1)
      peer=$(run_peer 2>/dev/null | grep '^love:' | tail -n 1)
    else
      peer=$(run_peer 2>/dev/null | grep '^love:' | tail -n 1)
      engine=$(run_engine | tail -n 1)
    fi
    echo "round $round: $engine | $peer"
    ratios+=("$(awk -v a="$(fps_of "$engine")" -v b="$(fps_of "$peer")" 'BEGIN { printf "%.3f", a / b }')")
  done
  ratio_summary "$1" "${ratios[@]}"
}

fps_of() { echo "$1" | sed -E 's/.* ([0-9.]+) fps$/\1/'; }
