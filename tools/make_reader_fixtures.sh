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
#   s: 1 x 1, (10,20,30)
#   t: 3 x 2, rows top to bottom
#        (250,1,2) (3,240,4) (5,6,230) / (7,8,9) (100,110,120) (200,190,180)
#   u: 17 x 5, pixel (x, y) with y = 0 the top row has colour number k:
#        y 0: 3; y 1: x; y 2: 20 for x < 9, else 30 + x % 2;
#        y 3: 40 + x / 3; y 4: 60 for x = 16, else 50 + x % 5
#      and colour k is red (37k+11) % 256, green (91k+5) % 256,
#      blue (13k+200) % 256: 36 colours, runs of 1 to 17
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

cat > s.ppm <<'PPM'
P3
1 1
255
10 20 30
PPM

cat > t.ppm <<'PPM'
P3
3 2
255
250 1 2  3 240 4  5 6 230
7 8 9  100 110 120  200 190 180
PPM

printf 'P3\n17 5\n255\n' > u.ppm
for y in 0 1 2 3 4; do
  for x in $(seq 0 16); do
    case $y in
      0) k=3 ;;
      1) k=$x ;;
      2) k=$((x < 9 ? 20 : 30 + x % 2)) ;;
      3) k=$((40 + x / 3)) ;;
      4) k=$((x == 16 ? 60 : 50 + x % 5)) ;;
    esac
    printf '%d %d %d\n' $(((37 * k + 11) % 256)) $(((91 * k + 5) % 256)) $(((13 * k + 200) % 256)) >> u.ppm
  done
done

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
# palette bitmap. Its twin above is the same picture uncompressed.
convert q.ppm -type Palette -compress RLE BMP3:"$out/q6x4_8_rle_magick.bmp"
# More RLE8 files at odd sizes, each with an uncompressed twin. ImageMagick
# writes only runs, and runs over the padded row: the 1 x 1 picture is a run
# of 4, each row of the 17 x 5 one ends in a run of 3 past its end.
# Uncompressed, ImageMagick keeps 8 bits only for more than 16 colours, so
# the small twins come from ppmtobmp.
for p in s1x1:s t3x2:t u17x5:u; do
  name=${p%%:*} picture=${p##*:}
  convert "$picture.ppm" -type Palette -compress RLE BMP3:"$out/${name}_8_rle_magick.bmp"
done
ppmtobmp -windows -bpp 8 s.ppm > "$out/s1x1_8_netpbm.bmp"
ppmtobmp -windows -bpp 8 t.ppm > "$out/t3x2_8_netpbm.bmp"
convert u.ppm -type Palette -compress None BMP3:"$out/u17x5_8_magick.bmp"
# The same with the V5 header: colour table at 138, data after it.
convert u.ppm -type Palette -compress RLE BMP:"$out/u17x5_8_rle_v5_magick.bmp"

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
