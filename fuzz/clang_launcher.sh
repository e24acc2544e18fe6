#!/bin/sh
# Compiles or links one fuzz target with clang in place of the build's own compiler, adding
# libFuzzer and the address and undefined-behaviour sanitizers; the libraries it links are
# those the build made for the program. CMake calls it as the target's compiler and linker
# launcher:  clang_launcher.sh [--ccache] <clang++> <the build's compiler> <its arguments...>
cache=
if [ "$1" = --ccache ]; then
  cache=ccache
  shift
fi
clang="$1"
shift 2
exec $cache "$clang" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all "$@"
