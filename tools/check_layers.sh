#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder it may not
# include. The layers form a partial order, stated here folder by folder:
#
#   platform                        the system services
#   console      platform           the output sink
#   formats      platform           the game's formats and the folder's
#                                   fixed names (pure definitions), the
#                                   source decoders, and file access: whole
#                                   files read and written, folder listings,
#                                   textures and the fog read as the tool
#                                   takes them
#   palette      formats            pure computations: no console, no
#   textures     formats              platform, nothing they print or read;
#   matching     formats palette      of formats only the pure definitions
#                                   (and the matcher takes of the platform
#                                   its zeroed memory, for the answer table)
#   tables       formats palette matching
#   rules        platform formats palette textures matching tables
#                                   the conversion core: a folder's rules
#                                   (its palette, its textures' road from
#                                   source to .map bytes, the colour rules)
#                                   as functions of a folder value that
#                                   print nothing and change no directory
#   pipeline     every layer above  reads, writes and tells the user
#   cli          platform console formats rules pipeline: the driver
#                enters each folder and hands the run its folder value
#   view         every layer but pipeline and cli: it judges a folder with
#                the core's own rules; never the command line
#   palette_tool platform console formats palette tables rules view: the
#                tool's rules through the core, its table code (to tell the
#                tables made from a palette, and to see a palette through
#                the luminance table), and the viewer's colour difference for
#                the figures it prints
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
  [rules]="platform formats palette textures matching tables"
  [pipeline]="platform console formats palette textures matching tables rules"
  [cli]="platform console formats rules pipeline"
  [view]="platform console formats palette textures matching tables rules"
  [palette_tool]="platform console formats palette tables rules view"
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
# The core prints nothing: it leaves the console to its callers.
while IFS=: read -r file _ included; do
  echo "$file includes \"${included#*\"}: the core prints nothing"; status=1
done < <(grep -rn '^#include "console/' src/rules || true)
# The pure definitions of formats: nothing in them reads, writes or lists,
# and they include nothing but each other. The pure layers take nothing
# else of formats.
pure_formats=(formats/game_layout.hpp formats/source_image.hpp formats/map_file.hpp
              formats/settings_fragment.hpp formats/folder_files.hpp formats/source_names.hpp)
for file in "${pure_formats[@]}"; do
  for source in "src/$file" "src/${file%.hpp}.cpp"; do
    [ -f "$source" ] || continue
    while IFS=: read -r _ included; do
      header=${included#*\"}; header=${header%\"*}
      case " ${pure_formats[*]} " in
        *" $header "*) ;;
        *) echo "$source includes \"$header\": a pure definition includes only ${pure_formats[*]}"; status=1 ;;
      esac
    done < <(grep -n '^#include "' "$source" || true)
  done
done
for dir in src/palette src/textures src/matching src/tables; do
  while IFS=: read -r file _ included; do
    header=${included#*\"}; header=${header%\"*}
    case " ${pure_formats[*]} " in
      *" $header "*) ;;
      *) echo "$file includes \"$header\": of formats the pure layers take only ${pure_formats[*]}"; status=1 ;;
    esac
  done < <(grep -rn '^#include "formats/' "$dir" || true)
done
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
