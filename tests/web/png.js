// Reads the PNG files that the scripted host writes (8-bit RGB or RGBA, or
// a palette at 1, 2, 4 or 8 bits a pixel) as RGBA pixels, so that a picture
// can be compared with the page's canvas.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function readPng(file) {
  const data = fs.readFileSync(file);
  let offset = 8;
  let header = null;
  let palette = null;
  let alphas = null;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                colour: body[9], interlace: body[12]};
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'tRNS') {
      alphas = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const {width, height, depth, colour, interlace} = header;
  const channels = {2: 3, 3: 1, 6: 4}[colour];
  const known = interlace === 0 &&
      ((colour === 3 && [1, 2, 4, 8].includes(depth) && palette) ||
       ((colour === 2 || colour === 6) && depth === 8));
  if (!known) throw new Error(`${file}: a kind of PNG that this reader does not know`);
  const bits = depth * channels;
  const stride = Math.ceil((width * bits) / 8);
  const step = Math.max(1, bits >> 3);  // the filters' distance in bytes
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= step ? rows[y * stride + i - step] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= step && y > 0 ? rows[(y - 1) * stride + i - step] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const out = 4 * (y * width + x);
      if (colour === 3) {
        const bit = x * depth;
        const byte = rows[y * stride + (bit >> 3)];
        const index = (byte >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        palette.copy(rgba, out, 3 * index, 3 * index + 3);
        rgba[out + 3] = alphas && index < alphas.length ? alphas[index] : 255;
      } else {
        const at = y * stride + x * channels;
        rgba[out] = rows[at];
        rgba[out + 1] = rows[at + 1];
        rgba[out + 2] = rows[at + 2];
        rgba[out + 3] = channels === 4 ? rows[at + 3] : 255;
      }
    }
  }
  return {width, height, rgba};
}

module.exports = {readPng};
