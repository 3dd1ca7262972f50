#!/usr/bin/env bash
# Regenerates the reader fixtures in tests/fixtures/: small pictures with
# known colours written as BMP and TGA files by two independent image
# tools, so the readers are checked against files we did not write
# ourselves. The committed files are what the tests read; rerunning this
# with other tool versions may give other bytes (the tests only rely on
# the pictures, header kinds and row orders listed below).
#
# Made with:
#   ImageMagick 6.9.11-60 Q16 (convert)
#   Netpbm 11.1.0 (ppmtobmp, pamtotga)
#
# Pictures (the tests hold the same colours):
#   p: 5 x 3, rows top to bottom
#        (200,10,20) (30,220,40) (50,60,230) (240,250,70) (80,90,100)
#        (110,120,130) (140,150,160) (170,180,190) (1,2,3) (4,5,6)
#        (7,8,9) (11,12,13) (14,15,16) (17,18,19) (21,22,23)
#   q: 6 x 4, pixel (x, y) with y = 0 the top row:
#        red 40x+3, green 50y+7, blue 200-10x-20y, alpha 10(x+6y)+15
#   r: 4 x 4 with runs, rows top to bottom (A..F below)
#        A A A A / B B C C / F F E D / F F F F
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# --- the pictures, as plain PPM (and PAM for the alpha) ---------------------
cat > p.ppm <<'PPM'
P3
5 3
255
200 10 20  30 220 40  50 60 230  240 250 70  80 90 100
110 120 130  140 150 160  170 180 190  1 2 3  4 5 6
7 8 9  11 12 13  14 15 16  17 18 19  21 22 23
PPM

printf 'P3\n6 4\n255\n' > q.ppm
printf 'P7\nWIDTH 6\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' > q.pam
for y in 0 1 2 3; do
  for x in 0 1 2 3 4 5; do
    r=$((40 * x + 3)); g=$((50 * y + 7)); b=$((200 - 10 * x - 20 * y)); a=$((10 * (x + 6 * y) + 15))
    printf '%d %d %d\n' "$r" "$g" "$b" >> q.ppm
    printf "\\x$(printf %02x $r)\\x$(printf %02x $g)\\x$(printf %02x $b)\\x$(printf %02x $a)" >> q.pam
  done
done

A='12 34 56'; B='78 90 123'; C='145 167 189'; D='201 223 245'; E='9 87 65'; F='43 21 198'
cat > r.ppm <<PPM
P3
4 4
255
$A $A $A $A
$B $B $C $C
$F $F $E $D
$F $F $F $F
PPM

# --- bitmaps ------------------------------------------------------------------
# 24-bit, 40-byte header, pixels at 54, rows padded to 4 bytes (15 -> 16).
convert p.ppm -type TrueColor -compress None BMP3:"$out/p5x3_24_magick.bmp"
# 24-bit with the 124-byte (V5) header, pixels at 138, padded rows.
convert p.ppm -type TrueColor -compress None BMP:"$out/p5x3_24_v5_magick.bmp"
# 8-bit, 256-entry table, indices at 1078, padded rows (5 -> 8).
ppmtobmp -windows -bpp 8 p.ppm > "$out/p5x3_8_netpbm.bmp"
# 8-bit with the V5 header: colour table at 138, indices after it.
convert q.ppm -type Palette -compress None BMP:"$out/q6x4_8_v5_magick.bmp"
# 8-bit run-length compressed (BI_RLE8): ImageMagick's default for a
# palette BMP3, which the reader must refuse.
convert q.ppm -type Palette -compress RLE BMP3:"$out/q6x4_8_rle_magick.bmp"

# --- TGA --------------------------------------------------------------------------
# ImageMagick 6 writes TGA rows top row first whatever the origin bit says,
# so only its top-left files (-orient TopLeft) say what they hold; the
# bottom-up files come from pamtotga, which writes bottom row first and a
# one-byte ID field (the input's name).
pamtotga -rgb -norle p.ppm > "$out/p5x3_24_netpbm.tga"
pamtotga -cmap -norle p.ppm > "$out/p5x3_mapped_netpbm.tga"  # colour-mapped: refused
convert p.ppm -orient TopLeft -compress None TGA:"$out/p5x3_24_topleft_magick.tga"
pamtotga -rgb r.ppm > "$out/r4x4_24_rle_netpbm.tga"
convert r.ppm -orient TopLeft -compress RLE TGA:"$out/r4x4_24_rle_topleft_magick.tga"
pamtotga -rgb q.pam > "$out/q6x4_32_rle_netpbm.tga"
convert q.pam -orient TopLeft -compress None TGA:"$out/q6x4_32_topleft_magick.tga"

ls -l "$out"
