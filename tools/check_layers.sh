#!/usr/bin/env bash
# Fails on an #include "..." in src/ that runs against the layering:
#
#   util      stateless helpers, text building        includes util only
#   platform  files, directories, terminal, clock     util
#   model     records, options, assembler, reports    util, platform
#   protocol  framing, decoding, message log, hub     util, platform, model
#   writers   one class per report, by family         util, platform, model
#   frontend  report table, conversion, program       everything
#
# The public header src/navdigest.h belongs to the frontend.
#
#   bash tools/check_layers.sh [SOURCE_DIR]
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
src=${src%/}

rank() {
    case $1 in
        util) echo 0 ;;
        platform) echo 1 ;;
        model) echo 2 ;;
        protocol | writers) echo 3 ;;
        frontend) echo 4 ;;
        *) echo unknown ;;
    esac
}

# The layer of a path below src/: its folder, the frontend for top-level files.
layer_of() {
    case $1 in
        */*) echo "${1%%/*}" ;;
        *) echo frontend ;;
    esac
}

bad=0
files=0
while IFS= read -r file; do
    rel=${file#"$src"/}
    from=$(layer_of "$rel")
    from_rank=$(rank "$from")
    files=$((files + 1))
    while IFS= read -r line; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
        to=$(layer_of "$target")
        to_rank=$(rank "$to")
        if [ "$from_rank" = unknown ] || [ "$to_rank" = unknown ]; then
            echo "$rel: $target: no layer known for it"
            bad=1
        elif [ "$from" != "$to" ] && [ "$to_rank" -ge "$from_rank" ]; then
            echo "$rel ($from) includes $target ($to)"
            bad=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ $bad -ne 0 ]; then
    echo "Includes run one way: util <- platform <- model <- protocol, writers <- frontend."
    exit 1
fi
echo "layering holds in $files files"
