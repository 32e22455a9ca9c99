#!/usr/bin/env bash
# Fails when a file of a layer of src/ includes a header of a layer above it, when a core
# layer includes Qt, or when a layer's library links a layer above it.
# Usage: check-layers.sh [source root]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Lowest first; layers of one rank may include each other.
declare -A rank=([foundation]=0 [platform]=1 [storage]=2 [recovery]=3 [validators]=4 [carving]=5
    [presentation]=6 [app]=7 [launcher]=7)
core_top=5

declare -A home
for header in "$root"/src/*/*.h; do
    [ -e "$header" ] || continue
    layer=${header%/*}
    layer=${layer##*/}
    [ -n "${rank[$layer]+x}" ] && home[${header##*/}]=$layer
done

faults=0
fault() {
    echo "$1" >&2
    faults=$((faults + 1))
}

for layer in "${!rank[@]}"; do
    folder="$root/src/$layer"
    [ -d "$folder" ] || continue
    mine=${rank[$layer]}
    files=("$folder"/*.h "$folder"/*.cpp)
    include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
    while IFS=: read -r file line text; do
        [[ $text =~ $include ]] || continue
        included=${BASH_REMATCH[1]}
        owner=${home[${included##*/}]-}
        if [ -n "$owner" ] && [ "${rank[$owner]}" -gt "$mine" ]; then
            fault "src/$layer/${file##*/}:$line: $layer includes \"$included\" of $owner, a layer above it"
        fi
    done < <(grep -HnE "$include" "${files[@]}" 2>/dev/null)
    if [ "$mine" -le "$core_top" ]; then
        while IFS=: read -r file line text; do
            fault "src/$layer/${file##*/}:$line: the core includes Qt: $text"
        done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "${files[@]}" 2>/dev/null)
    fi
    # vyn_library(name below...) names what the layer's library links.
    if [ -f "$folder/CMakeLists.txt" ]; then
        for linked in $(sed -nE "s/^[[:space:]]*vyn_library\([[:space:]]*$layer[[:space:]]+([^)]*)\).*/\1/p" "$folder/CMakeLists.txt"); do
            if [ -n "${rank[$linked]+x}" ] && [ "${rank[$linked]}" -gt "$mine" ]; then
                fault "src/$layer/CMakeLists.txt: $layer links $linked, a layer above it"
            fi
        done
    fi
done

if [ "$faults" -gt 0 ]; then
    echo "$faults layer faults" >&2
    exit 1
fi
echo "layers: no file uses a layer above its own"
