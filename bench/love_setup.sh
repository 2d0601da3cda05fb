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
