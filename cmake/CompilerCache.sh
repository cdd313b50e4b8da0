#!/bin/sh
# The build's compiler launcher: runs the compiler through ccache.
#   CompilerCache.sh <ccache> <compiler> <arguments>...
# A precompiled header is some hundred megabytes, and ccache would read and
# hash it again for every file compiled with it, cache hit or not. So each
# precompiled header made here gets a checksum file beside it, written
# once when the header is made and removed before it is made again, and
# ccache hashes that small file instead (pch_external_checksum).
output=""
previous=""
for argument in "$@"; do
  [ "$previous" = "-o" ] && output="$argument"
  previous="$argument"
done
case "$output" in
  *.gch | *.pch) rm -f "$output.sum" ;;
  *) output="" ;;
esac
CCACHE_PCH_EXTSUM=1 "$@" || exit $?
if [ -n "$output" ]; then
  sha256sum <"$output" | cut -c1-64 >"$output.sum.$$" && mv -f "$output.sum.$$" "$output.sum"
fi
