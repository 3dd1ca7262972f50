#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder above it. The
# layers, bottom up: each may include its own folder and those listed
# before it.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform console formats palette textures matching tables pipeline cli view)
rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo "unknown"
}

status=0
for dir in src/*/; do
  folder=$(basename "$dir")
  own=$(rank "$folder")
  if [ "$own" = unknown ]; then
    echo "src/$folder: not a known layer (add it to tools/check_layers.sh)"; status=1; continue
  fi
  while IFS=: read -r file _ included; do
    target=${included#*\"}; target=${target%%/*}
    other=$(rank "$target")
    if [ "$other" = unknown ] || [ "$other" -gt "$own" ]; then
      echo "$file includes \"${included#*\"}: $target is above $folder"; status=1
    fi
  done < <(grep -rn '^#include "' "$dir" || true)
done
# The viewer stands on the pipeline only for what the two share, so that
# it judges a folder with the tool's own code: the .map files a texture
# gives (map_levels.hpp) and the fog colour (pipeline.hpp).
view_may_include=(pipeline/map_levels.hpp pipeline/pipeline.hpp)
while IFS=: read -r file _ included; do
  header=${included#*\"}; header=${header%\"*}
  case " ${view_may_include[*]} " in
    *" $header "*) ;;
    *) echo "$file includes \"$header\": the viewer takes from the pipeline only ${view_may_include[*]}"; status=1 ;;
  esac
done < <(grep -rn '^#include "pipeline/' src/view || true)
[ $status -eq 0 ] && echo "layers: every include points down or sideways within its folder"
exit $status
