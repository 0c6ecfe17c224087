#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux
          libexpat1-dev clang-format
          # sharing tafels with a matching service: HTTP(S) and its JSON
          libcurl4-openssl-dev nlohmann-json3-dev
          # the manual pages, the shell completion and the Debian package, and
          # their tests
          gzip groff-base man-db bash-completion dpkg-dev file lintian
          # the matching service tafeld: HTTP (Beast), JSON, secrets, page
          # templates, both databases, and the PostgreSQL server its tests start
          libboost1.81-dev nlohmann-json3-dev libsodium-dev libkainjow-mustache-dev
          libsqlite3-dev sqlite3 libpq-dev postgresql-15)
# clang with its runtime builds the fuzz targets; wanted but not required.
optional=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
if ! "${sudo[@]}" apt-get install -y -q "${missing[@]}"; then
  # The optional packages may be unavailable; the required ones must install.
  req=()
  for p in "${missing[@]}"; do
    case " ${optional[*]} " in *" $p "*) ;; *) req+=("$p") ;; esac
  done
  [ ${#req[@]} -eq 0 ] || "${sudo[@]}" apt-get install -y -q "${req[@]}"
fi
