// Reads the machine's frame captures (8-bit indexed PNG files with a
// palette) and the browser's screenshots (8-bit truecolour).
import { readFileSync } from "node:fs";
import { inflateSync } from "node:zlib";

function paeth(a, b, c) {
  const p = a + b - c,
    pa = Math.abs(p - a),
    pb = Math.abs(p - b),
    pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The file's chunks, { type, body } each, and its pixel rows: the IDAT
// chunks inflated and each row's filter undone, rows of `stride` bytes with
// `step` bytes a pixel (the header says how many: `layout(header)`).
function decode(file, path, layout) {
  if (file.readUInt32BE(0) !== 0x89504e47) throw new Error(`${path}: not a PNG file`);
  const chunks = {};
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at),
      type = file.toString("latin1", at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === "IDAT") data.push(body);
    else chunks[type] = body;
    at += 12 + length;
  }
  const header = chunks.IHDR;
  const width = header.readUInt32BE(0),
    height = header.readUInt32BE(4);
  const step = layout(header);
  const stride = width * step;
  const raw = inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const left = x >= step ? pixels[y * stride + x - step] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= step && y > 0 ? pixels[(y - 1) * stride + x - step] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, corner)][filter];
      if (predictor === undefined) throw new Error(`${path}: unknown filter ${filter}`);
      pixels[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predictor) & 0xff;
    }
  }
  return { width, height, pixels, step, chunks };
}

// { width, height, rgb, indexes, palette }: rgb three bytes a pixel, rows top
// to bottom; indexes one byte a pixel; palette the PLTE chunk as it is.
export function readIndexedPng(path) {
  return decodeIndexedPng(readFileSync(path), path);
}

export function decodeIndexedPng(file, path = "the picture") {
  const {
    width,
    height,
    pixels: indexes,
    chunks,
  } = decode(file, path, (header) => {
    if (header[8] !== 8 || header[9] !== 3 || header[12] !== 0)
      throw new Error(`${path}: not an 8-bit indexed picture without interlace`);
    return 1;
  });
  const palette = chunks.PLTE;
  if (!palette) throw new Error(`${path}: no palette`);
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, indexes[i] * 3, indexes[i] * 3 + 3);
  return { width, height, rgb, indexes, palette };
}

// A truecolour PNG (8 bits a channel, with or without alpha), as the browser
// takes screenshots: { width, height, rgb }.
export function decodeRgbPng(file, path = "the picture") {
  const { width, height, pixels, step } = decode(file, path, (header) => {
    const channels = { 2: 3, 6: 4 }[header[9]];
    if (header[8] !== 8 || !channels || header[12] !== 0) throw new Error(`${path}: not an 8-bit RGB picture`);
    return channels;
  });
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, i * 3, i * step, i * step + 3);
  return { width, height, rgb };
}
