#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder it may not
# include. The layers form a partial order, stated here folder by folder:
#
#   platform                        the system services
#   console      platform           the output sink
#   formats      platform           file access, decoders, the game's formats
#   palette      formats            pure computations: no console, no
#   textures     formats              platform, nothing they print or read
#   matching     formats palette    (and of the platform only its zeroed
#                                   memory, for the answer table)
#   tables       formats palette matching
#   pipeline     every layer above  reads, writes and tells the user
#   cli          platform console formats pipeline
#   view         every layer but cli: it stands on the pipeline for what
#                the tool and the viewer share (the fog bitmap as the tool
#                reads it, the .map files a texture gives), never on the
#                command line
#
# A folder may always include its own headers.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_include=(
  [platform]=""
  [console]="platform"
  [formats]="platform"
  [palette]="formats"
  [textures]="formats"
  [matching]="formats palette platform"
  [tables]="formats palette matching"
  [pipeline]="platform console formats palette textures matching tables"
  [cli]="platform console formats pipeline"
  [view]="platform console formats palette textures matching tables pipeline"
)

status=0
for dir in src/*/; do
  folder=$(basename "$dir")
  if [ -z "${may_include[$folder]+known}" ]; then
    echo "src/$folder: not a known layer (add it to tools/check_layers.sh)"; status=1; continue
  fi
  allowed=" $folder ${may_include[$folder]} "
  while IFS=: read -r file _ included; do
    target=${included#*\"}; target=${target%%/*}
    if [[ "$allowed" != *" $target "* ]]; then
      echo "$file includes \"${included#*\"}: $folder may not include $target"; status=1
    fi
  done < <(grep -rn '^#include "' "$dir" || true)
done
# Of the pipeline, the viewer takes only those shared pieces, so that it
# judges a folder with the tool's own code: the .map files a texture gives
# (map_levels.hpp) and the fog bitmap (fog.hpp).
view_may_include=(pipeline/map_levels.hpp pipeline/fog.hpp)
while IFS=: read -r file _ included; do
  header=${included#*\"}; header=${header%\"*}
  case " ${view_may_include[*]} " in
    *" $header "*) ;;
    *) echo "$file includes \"$header\": the viewer takes from the pipeline only ${view_may_include[*]}"; status=1 ;;
  esac
done < <(grep -rn '^#include "pipeline/' src/view || true)
# Of the platform, the matcher takes only memory that comes zeroed from
# the system: its answer table, filled sparsely, costs the pages it uses.
for dir in src/matching; do
  while IFS=: read -r file _ included; do
    header=${included#*\"}; header=${header%\"*}
    [ "$header" = platform/zeroed_memory.hpp ] || { echo "$file includes \"$header\": of the platform only platform/zeroed_memory.hpp"; status=1; }
  done < <(grep -rn '^#include "platform/' "$dir" || true)
done
[ $status -eq 0 ] && echo "layers: every include is one its folder may make"
exit $status
