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
