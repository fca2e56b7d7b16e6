#!/bin/sh
# SPDX-License-Identifier: MIT
# Code built for AVX2, AVX-512 or NEON must stay private to its object file:
# a weak (inline or template) definition there could be the copy the linker
# keeps for every caller, and then a machine without those instructions
# would crash in baseline code.
status=0
for object in "$@"; do
  case "$object" in
    *Avx*|*Neon*) ;;
    *) continue ;;
  esac
  shared=$(nm -C "$object" | grep -E ' [WVu] ')
  if [ -n "$shared" ]; then
    echo "$object defines shared symbols:"
    echo "$shared"
    status=1
  fi
done
exit $status
