# Shared helpers for the project scripts.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${ORRIM_BUILD_DIR:-$ROOT/build}
log() { printf '\033[1;33m==>\033[0m %s\n' "$*" >&2; }
