#!/bin/sh
# Rebuilds the installer icons in this folder from one drawing (ImageMagick
# and node). The pictures are plain: an orange rounded square with a white ring.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 512x512 xc:none -fill '#e65100' -draw "roundrectangle 16,16 495,495 96,96" \
  -fill '#ffffff' -draw "circle 256,256 256,96" -fill '#e65100' -draw "circle 256,256 256,160" \
  -fill '#ffffff' -draw "circle 256,256 256,208" "$tmp/base.png"
convert "$tmp/base.png" -resize 32x32 -strip -depth 8 PNG32:32x32.png
convert "$tmp/base.png" -resize 128x128 -strip -depth 8 PNG32:128x128.png
convert "$tmp/base.png" -resize 256x256 -strip -depth 8 PNG32:128x128@2x.png
convert "$tmp/base.png" -resize 16x16 -depth 8 PNG32:"$tmp/16.png"
convert "$tmp/16.png" 32x32.png 128x128@2x.png icon.ico
# icon.icns: the "icns" header, then one entry per size (type, length, PNG).
node -e '
const fs = require("fs");
const parts = [["ic07", "128x128.png"], ["ic08", "128x128@2x.png"]].map(([type, file]) => {
  const png = fs.readFileSync(file);
  const head = Buffer.alloc(8);
  head.write(type, 0, "ascii");
  head.writeUInt32BE(png.length + 8, 4);
  return Buffer.concat([head, png]);
});
const body = Buffer.concat(parts);
const head = Buffer.alloc(8);
head.write("icns", 0, "ascii");
head.writeUInt32BE(body.length + 8, 4);
fs.writeFileSync("icon.icns", Buffer.concat([head, body]));
'
