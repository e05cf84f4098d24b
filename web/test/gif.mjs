// Reads a GIF89a file as the page writes it (no interlace, no transparency):
// { width, height, frames: [{ delay, local, rgb }] }, each frame's picture
// as three bytes a pixel through its own or the global colour table.

function lzwDecode(data, minimumSize, pixels) {
  const out = new Uint8Array(pixels);
  const clear = 1 << minimumSize,
    end = clear + 1;
  let size = minimumSize + 1,
    next = end + 1;
  const prefix = new Int32Array(4096),
    suffix = new Uint8Array(4096),
    length = new Int32Array(4096);
  for (let i = 0; i < clear; ++i) {
    suffix[i] = i;
    length[i] = 1;
  }
  let previous = -1,
    at = 0,
    bits = 0,
    count = 0;
  const write = (code) => {
    const n = length[code];
    if (at + n > pixels) throw new Error("more pixels than the picture holds");
    for (let c = code, i = n - 1; i >= 0; --i, c = prefix[c]) out[at + i] = suffix[c];
    at += n;
  };
  const first = (code) => {
    let c = code;
    while (length[c] > 1) c = prefix[c];
    return suffix[c];
  };
  for (let i = 0; i < data.length; ++i) {
    bits |= data[i] << count;
    count += 8;
    while (count >= size) {
      const code = bits & ((1 << size) - 1);
      bits >>>= size;
      count -= size;
      if (code === clear) {
        size = minimumSize + 1;
        next = end + 1;
        previous = -1;
        continue;
      }
      if (code === end) {
        if (at !== pixels) throw new Error(`${at} pixels of ${pixels}`);
        return out;
      }
      if (previous < 0) {
        write(code);
      } else {
        if (code > next) throw new Error(`code ${code} before its time`);
        const known = code < next;
        if (next < 4096) {
          prefix[next] = previous;
          suffix[next] = known ? first(code) : first(previous);
          length[next] = length[previous] + 1;
          ++next;
        }
        write(code);
        if (next === 1 << size && size < 12) ++size;
      }
      previous = code;
    }
  }
  throw new Error("no end code");
}

export function decodeGif(file) {
  if (file.toString("latin1", 0, 6) !== "GIF89a") throw new Error("not a GIF89a file");
  const width = file.readUInt16LE(6),
    height = file.readUInt16LE(8),
    packed = file[10];
  let at = 13;
  let global = null;
  if (packed & 0x80) {
    const entries = 2 << (packed & 7);
    global = file.subarray(at, at + entries * 3);
    at += entries * 3;
  }
  const frames = [];
  let delay = null;
  const blocks = () => {
    const parts = [];
    for (let n = file[at++]; n; n = file[at++]) {
      parts.push(file.subarray(at, at + n));
      at += n;
    }
    return Buffer.concat(parts);
  };
  for (;;) {
    const introducer = file[at++];
    if (introducer === 0x3b) break;
    if (introducer === 0x21) {
      const label = file[at++];
      const body = blocks();
      if (label === 0xf9) delay = body.readUInt16LE(1);
    } else if (introducer === 0x2c) {
      const w = file.readUInt16LE(at + 4),
        h = file.readUInt16LE(at + 6),
        flags = file[at + 8];
      if (w !== width || h !== height || file.readUInt16LE(at) || file.readUInt16LE(at + 2) || flags & 0x40)
        throw new Error("a frame that is not the whole screen, or interlaced");
      at += 9;
      let table = global;
      if (flags & 0x80) {
        const entries = 2 << (flags & 7);
        table = file.subarray(at, at + entries * 3);
        at += entries * 3;
      }
      const minimumSize = file[at++];
      const indexes = lzwDecode(blocks(), minimumSize, w * h);
      const rgb = Buffer.alloc(w * h * 3);
      for (let i = 0; i < w * h; ++i) table.copy(rgb, i * 3, indexes[i] * 3, indexes[i] * 3 + 3);
      frames.push({ delay, local: !!(flags & 0x80), rgb });
      delay = null;
    } else {
      throw new Error(`unknown block 0x${introducer.toString(16)} at ${at - 1}`);
    }
  }
  return { width, height, frames };
}
