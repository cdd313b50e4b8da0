#!/usr/bin/env bash
# The build's compiler launcher: runs the compiler through ccache.
#   CompilerCache.sh <ccache> <compiler> <arguments>...
# A precompiled header is some hundred megabytes, and ccache would read and
# hash it again for every file compiled with it, cache hit or not. So each
# precompiled header made here gets a checksum file beside it, written
# once when the header is made and removed before it is made again, and
# ccache hashes that small file instead (pch_external_checksum).
#
# The checksum is taken of what the header is made from, not of the file
# made: clang writes the clone's folder and the time into its precompiled
# headers, so a checksum of their bytes differed in every clone and every
# file compiled with them missed the cache. What goes in: the compiler, its
# arguments (the clone's folder, CCACHE_BASEDIR, written as "@") and the
# header's preprocessed text.
# clang is given the precompiled header as "-Xclang -include -Xclang <path>":
# ccache writes the clone's folder as a relative path in the options it
# knows, not in these, so that here the path under the build folder is
# written relative to it (the compile runs there), or no two clones' files
# would share a cache entry.
command=()
output=""
previous=""
for argument in "$@"; do
  [ "$previous" = "-o" ] && output="$argument"
  if [ "$previous" = "-Xclang" ] && [ "${argument#"$PWD"/}" != "$argument" ]; then
    argument="${argument#"$PWD"/}"
  fi
  command+=("$argument")
  previous="$argument"
done
case "$output" in
  *.gch | *.pch) rm -f "$output.sum" ;;
  *) output="" ;;
esac
CCACHE_PCH_EXTSUM=1 "${command[@]}" || exit $?
[ -n "$output" ] || exit 0

set -- "${command[@]}"
compiler="$2"
shift 2
# The same compile without its output, its dependency file and the step
# that writes the header: what is left preprocesses the header.
arguments=()
named=()
while [ $# -gt 0 ]; do
  case "$1" in
    -o | -MF | -MT | -MQ) shift 2; continue ;;
    -c | -MD | -MMD) shift; continue ;;
    -Xclang) if [ "${2:-}" = -emit-pch ]; then shift 2; continue; fi ;;
  esac
  arguments+=("$1")
  if [ -n "${CCACHE_BASEDIR:-}" ]; then named+=("${1//"$CCACHE_BASEDIR"/@}"); else named+=("$1"); fi
  shift
done
set -o pipefail
checksum=""
if text="$("$compiler" "${arguments[@]}" -E -P -o - 2>/dev/null | sha256sum)"; then
  checksum="$(printf '%s\n' "$compiler" "${named[@]}" "$text" | sha256sum | cut -c1-64)"
fi
# Should the header not preprocess on its own, its bytes stand for it.
[ -n "$checksum" ] || checksum="$(sha256sum <"$output" | cut -c1-64)"
printf '%s\n' "$checksum" >"$output.sum.$$" && mv -f "$output.sum.$$" "$output.sum"
