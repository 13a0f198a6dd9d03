#!/usr/bin/env bash
# Writes the small seed corpus of each fuzz target into $1 (default
# build-fuzz/corpus): one directory per target, a few valid and a few broken
# inputs each. Generated, never committed.
set -euo pipefail
out=${1:-build-fuzz/corpus}
mkdir -p "$out"/{fuzz_wave,fuzz_sample,fuzz_project,fuzz_replies}

# Little-endian numbers as printf escapes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
put() { printf "$2" > "$1"; }

# WAV seeds: two control bytes (phase, flags), then the file.
# wave <name> <fmt size> <rate> <extra chunks escapes> <flags byte>
wave() {
  local fmt="fmt $(le32 "$2")$(le16 1)$(le16 1)$(le32 "$3")$(le32 "$3")$(le16 1)$(le16 8)"
  [ "$2" = 18 ] && fmt+="$(le16 0)"
  [ "$2" = 40 ] && fmt+="$(le16 22)$(printf '\\x00%.0s' {1..22})"
  put "$out/fuzz_wave/$1" "\\x01\\x$5RIFF$(le32 0)WAVE${fmt}$4data$(le32 4)\\x00\\x7f\\xff\\x80"
}
wave w16 16 15625 "" 02
wave w18 18 8000 "" 03
wave wfact 16 16000 "fact$(le32 4)$(le32 4)" 06
wave w40 40 7812 "fact$(le32 4)$(le32 4)" 02
wave wlist 16 15625 "LIST$(le32 4)abcd" 02
wave w22050 16 22050 "" 02
put "$out/fuzz_wave/raw" '\x00\x01\x00\x7f\xff\x80'

# Sample seeds: a slot byte, then the file.
# header <p1> <p2> <p3> <total> <three> <version char>
header() {
  printf 'KXS%s%s%s%s%s%s' "$6" "$(le32 "$1")" "$(le32 "$2")" "$(le32 "$3")" "$(le32 0)" "$(le32 "$4")"
  printf '\\x%02x\\x%02x\\x00\\x01\\x00\\x00' "$5" "$5"
  if [ "$6" = 1 ]; then printf '\\x00%.0s' {1..18}; else printf '\\x00\\x00'; fi
}
single="$(header 3 0 0 4 0 1)\\x10\\x20\\x30\\x00"
three="$(header 2 1 1 7 1 1)\\x10\\x20\\xff\\x30\\xff\\x40\\x00"
empty="$(header 0 0 0 0 0 1)"
put "$out/fuzz_sample/single" "\\x00$single"
put "$out/fuzz_sample/three" "\\x01$three"
put "$out/fuzz_sample/v0" "\\x02$(header 3 0 0 4 0 0)\\x10\\x20\\x30\\x00"
put "$out/fuzz_sample/cut" "\\x03$(header 3 0 0 40 0 1)\\x10"
# A slot saved after a failed upload: Phase1Len 0, the old TotalLen.
failed="$(header 0 0 0 5 0 1)\\x10\\x20\\x30\\x40\\x00"
put "$out/fuzz_sample/failed" "\\x01$failed"

# Project seeds: five slots, then the 4096-byte curve.
curve=$(printf '\\x7f%.0s' $(seq 4096))
put "$out/fuzz_project/empty" "$empty$empty$empty$empty$empty$curve"
put "$out/fuzz_project/mixed" "$single$empty$three$empty$single$curve"
put "$out/fuzz_project/failed" "$single$failed$three$empty$empty$curve"
put "$out/fuzz_project/v0" "$(header 0 0 0 0 0 0)$(header 0 0 0 0 0 0)$(header 0 0 0 0 0 0)$(header 0 0 0 0 0 0)$(header 0 0 0 0 0 0)$curve"

# Module replies: framing start, end, append count, rx count, then bytes.
put "$out/fuzz_replies/identify" '\x53\x2a\x00\x30\x00\x10\x00\x00\x10\x00'
put "$out/fuzz_replies/slotread" '\x52\x2a\x02\x30\x00\x10\x00\x01\x2c\x00\x03'
put "$out/fuzz_replies/firmware" '\x4b\x0d\x00\x40KX+ V1.2\x00\x00\x00'
put "$out/fuzz_replies/phases" '\x01\x00\x00\x20\x10\x20\xff\x30\xff\x40\x00\x00'
echo "$out"
