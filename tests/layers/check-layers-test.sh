#!/usr/bin/env bash
# The layer check over small made-up trees: each fault is found, and a sound tree passes.
set -uo pipefail
check=$(cd "$(dirname "$0")/../../scripts" && pwd)/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect NAME want(pass|fail) SETUP: builds a tree, runs the check, compares.
expect() {
    local name=$1 want=$2 setup=$3 tree="$work/$1"
    mkdir -p "$tree/src/storage" "$tree/src/recovery" "$tree/src/app"
    echo '#pragma once' >"$tree/src/storage/Low.h"
    echo '#pragma once' >"$tree/src/recovery/High.h"
    echo '#include "Low.h"' >"$tree/src/recovery/High.cpp"
    echo 'vyn_library(recovery storage platform foundation)' >"$tree/src/recovery/CMakeLists.txt"
    (cd "$tree" && eval "$setup")
    local output got=pass
    output=$(bash "$check" "$tree" 2>&1) || got=fail
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: expected $want, got $got: $output"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect "sound tree" pass ':'
expect "app includes a core header" pass 'echo "#include \"High.h\"" >src/app/Main.cpp'
expect "storage includes recovery" fail 'echo "#include \"High.h\"" >src/storage/Low.cpp'
expect "a header includes upward" fail 'echo "  #  include \"High.h\"" >>src/storage/Low.h'
expect "the core includes Qt" fail 'echo "#include <QObject>" >>src/recovery/High.cpp'
expect "recovery links carving" fail 'echo "vyn_library(recovery carving storage)" >src/recovery/CMakeLists.txt'

[ "$failures" -eq 0 ]
