// The files the page writes of what it shows, made in the page from the
// colour indexes and palette the machine sends: an indexed PNG of a frame
// (as the machine's captures), an animated GIF of frames as they come, and a
// ZIP of several files (the inspector's snapshot). Nothing here touches the
// page: the unit tests read these files back with readers of their own.

// --- PNG ----------------------------------------------------------------

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, body) {
  const chunk = new Uint8Array(12 + body.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, body.length);
  for (let i = 0; i < 4; ++i) chunk[4 + i] = type.charCodeAt(i);
  chunk.set(body, 8);
  view.setUint32(8 + body.length, crc32(chunk.subarray(4, 8 + body.length)));
  return chunk;
}

async function zlib(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

const gcd = (a, b) => (b ? gcd(b, a % b) : a);

// The pHYs chunk's pixels per unit along x and along y of a width x height
// picture on a 4:3 screen, in lowest terms, as the machine's captures have
// it: a pixel is 4 / width wide and 3 / height tall.
export function pixelsPerUnit(width, height) {
  const x = width * 3,
    y = height * 4,
    g = gcd(x, y) || 1;
  return [x / g, y / g];
}

// An 8-bit indexed PNG with the frame's palette and the pixel aspect of a
// 4:3 screen, as the machine's captures (without it, as the inspector's
// planes: `aspect` false).
export async function indexedPng(p, { aspect = true } = {}) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, p.width);
  view.setUint32(4, p.height);
  header[8] = 8; // bits per index
  header[9] = 3; // indexed colour
  const rows = new Uint8Array((p.width + 1) * p.height); // filter 0 before each row
  for (let y = 0; y < p.height; ++y)
    rows.set(p.indexes.subarray(y * p.width, (y + 1) * p.width), y * (p.width + 1) + 1);
  const signature = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const phys = new Uint8Array(9); // the unit byte 0: an aspect, no size
  const [perX, perY] = pixelsPerUnit(p.width, p.height);
  new DataView(phys.buffer).setUint32(0, perX);
  new DataView(phys.buffer).setUint32(4, perY);
  return new Blob(
    [
      signature,
      pngChunk("IHDR", header),
      pngChunk("PLTE", p.colours),
      ...(aspect ? [pngChunk("pHYs", phys)] : []),
      pngChunk("IDAT", await zlib(rows)),
      pngChunk("IEND", new Uint8Array(0)),
    ],
    { type: "image/png" },
  );
}

// --- ZIP ----------------------------------------------------------------

// Files { name, bytes } in a ZIP archive, stored as they are (the PNG
// files are compressed already).
export function zip(files) {
  const parts = [],
    directory = [];
  let offset = 0;
  const header = (size, fill) => {
    const b = new Uint8Array(size);
    fill(new DataView(b.buffer));
    return b;
  };
  for (const f of files) {
    const name = new TextEncoder().encode(f.name),
      crc = crc32(f.bytes);
    const common = (v, at) => {
      v.setUint16(at, 20, true); // version needed
      v.setUint16(at + 2, 0x0800, true); // UTF-8 names
      v.setUint16(at + 4, 0, true); // stored
      v.setUint32(at + 6, 0, true); // no time
      v.setUint32(at + 10, crc, true);
      v.setUint32(at + 14, f.bytes.length, true);
      v.setUint32(at + 18, f.bytes.length, true);
      v.setUint16(at + 22, name.length, true);
    };
    parts.push(
      header(30, (v) => {
        v.setUint32(0, 0x04034b50, true);
        common(v, 4);
      }),
      name,
      f.bytes,
    );
    directory.push(
      header(46, (v) => {
        v.setUint32(0, 0x02014b50, true);
        v.setUint16(4, 20, true);
        common(v, 6);
        v.setUint32(42, offset, true);
      }),
      name,
    );
    offset += 30 + name.length + f.bytes.length;
  }
  const size = directory.reduce((n, b) => n + b.length, 0);
  const end = header(22, (v) => {
    v.setUint32(0, 0x06054b50, true);
    v.setUint16(8, files.length, true);
    v.setUint16(10, files.length, true);
    v.setUint32(12, size, true);
    v.setUint32(16, offset, true);
  });
  return new Blob([...parts, ...directory, end], { type: "application/zip" });
}

// --- GIF ----------------------------------------------------------------

// LZW of 8-bit indexes as a GIF image's data: codes from 9 to 12 bits,
// the table cleared when full, packed least significant bit first into
// sub-blocks of at most 255 bytes.
const CLEAR = 256,
  END = 257,
  LAST_CODE = 4095;
const table = new Int32Array(4096 * 256); // (prefix, byte) -> generation << 12 | code
let generation = 0;

export function lzw(indexes) {
  const out = [];
  let block = new Uint8Array(256),
    blockLength = 0;
  let bits = 0,
    bitCount = 0,
    size = 9;
  const put = (code) => {
    bits |= code << bitCount;
    bitCount += size;
    while (bitCount >= 8) {
      block[1 + blockLength++] = bits & 0xff;
      bits >>>= 8;
      bitCount -= 8;
      if (blockLength === 255) {
        block[0] = 255;
        out.push(block);
        block = new Uint8Array(256);
        blockLength = 0;
      }
    }
  };
  const reset = () => {
    generation = (generation + 1) & 0xfffff;
    if (generation === 0) {
      table.fill(0);
      generation = 1;
    }
  };
  reset();
  put(CLEAR);
  let next = END + 1;
  let prefix = indexes[0];
  for (let i = 1; i < indexes.length; ++i) {
    const byte = indexes[i];
    const key = prefix * 256 + byte;
    const found = table[key];
    if (found >>> 12 === generation) {
      prefix = found & 0xfff;
      continue;
    }
    put(prefix);
    if (next <= LAST_CODE) {
      table[key] = (generation << 12) | next;
      // The decoder widens its codes one code later than this table grows.
      if (next === 1 << size && size < 12) ++size;
      ++next;
    } else {
      put(CLEAR);
      reset();
      size = 9;
      next = END + 1;
    }
    prefix = byte;
  }
  put(prefix);
  // As after any code: the decoder widens when the next code needs it.
  if (next === 1 << size && size < 12) ++size;
  put(END);
  if (bitCount > 0) {
    block[1 + blockLength++] = bits & 0xff;
  }
  if (blockLength > 0) {
    block[0] = blockLength;
    out.push(block.subarray(0, blockLength + 1));
  }
  out.push(new Uint8Array([0])); // the last sub-block
  return out;
}

const SHORTEST_DELAY = 2; // hundredths: browsers slow shorter delays down

// Frames as the machine shows them, each at its time on the machine's clock
// (so the delays follow the emulated refresh and add up to the recording's
// length). A frame that would follow the one before sooner than the
// shortest delay is left out; the next frame shows in its place.
export class GifRecorder {
  constructor() {
    this.parts = []; // the file so far, less the frame whose delay is still open
    this.open = null; // { at, image: [...] }: the frame whose delay is not yet known
    this.startMs = null;
    this.lastMs = null;
    this.periodMs = null;
    this.picture = -1; // the number of the picture recorded last
    this.size = null;
    this.global = null;
    this.frames = 0;
  }

  // Returns false when the picture is of another size: it does not fit
  // this GIF's screen, and the recording ends at the frame before it.
  frame(number, machineMs, p) {
    if (!p) return true;
    if (this.size && (this.size.width !== p.width || this.size.height !== p.height)) return false;
    if (this.startMs === null) this.startMs = machineMs;
    if (this.lastMs !== null) this.periodMs = machineMs - this.lastMs;
    this.lastMs = machineMs;
    const at = Math.round((machineMs - this.startMs) / 10);
    if (p.number === this.picture) return true;
    if (this.open && at - this.open.at < SHORTEST_DELAY) return true;
    if (!this.size) this.begin(p);
    this.close(at);
    this.picture = p.number;
    const local = sameBytes(p.colours, this.global) ? null : p.colours.slice();
    const descriptor = new Uint8Array(10);
    const view = new DataView(descriptor.buffer);
    descriptor[0] = 0x2c;
    view.setUint16(5, p.width, true);
    view.setUint16(7, p.height, true);
    descriptor[9] = local ? 0x87 : 0; // a local table of 256 colours
    const image = [descriptor];
    if (local) image.push(local);
    image.push(new Uint8Array([8]), ...lzw(p.indexes)); // 8-bit codes to start
    this.open = { at, image };
    ++this.frames;
    return true;
  }

  begin(p) {
    this.size = { width: p.width, height: p.height };
    this.global = p.colours.slice();
    const screenDescriptor = new Uint8Array(7);
    const view = new DataView(screenDescriptor.buffer);
    view.setUint16(0, p.width, true);
    view.setUint16(2, p.height, true);
    screenDescriptor[4] = 0xf7; // a global table of 256 colours, 8 bits a component
    const loop = new Uint8Array([
      0x21,
      0xff,
      0x0b,
      ..."NETSCAPE2.0".split("").map((c) => c.charCodeAt(0)),
      0x03,
      0x01,
      0x00,
      0x00,
      0x00,
    ]);
    this.parts.push(new TextEncoder().encode("GIF89a"), screenDescriptor, this.global, loop);
  }

  // The open frame lasts until `at`.
  close(at) {
    if (!this.open) return;
    const delay = Math.max(SHORTEST_DELAY, at - this.open.at);
    // Graphic control: left in place for the next frame, no transparency.
    this.control = new Uint8Array([0x21, 0xf9, 0x04, 0x04, delay & 0xff, delay >> 8, 0, 0]);
    this.parts.push(this.control, ...this.open.image);
    this.open = null;
  }

  finish() {
    if (!this.size) return null;
    // The last frame lasts until the frame after the last one seen; one
    // that would not last the shortest delay is left out, and the frame
    // before lasts instead.
    const end = Math.round((this.lastMs + (this.periodMs || 0) - this.startMs) / 10);
    if (this.open && this.control && end - this.open.at < SHORTEST_DELAY) {
      const delay = this.control[4] + (this.control[5] << 8) + end - this.open.at;
      this.control[4] = delay & 0xff;
      this.control[5] = delay >> 8;
      this.open = null;
      --this.frames;
    }
    this.close(end);
    this.parts.push(new Uint8Array([0x3b]));
    return new Blob(this.parts, { type: "image/gif" });
  }
}

function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}
