// The page's PNG and GIF writers, read back with the tests' own readers
// (web/test/png.mjs, gif.mjs) and node's own CRC.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { crc32 as nodeCrc32 } from "node:zlib";

import { decodeGif } from "../gif.mjs";
import { decodeIndexedPng } from "../png.mjs";
import { pageModule } from "./page_under_test.mjs";

const { indexedPng, GifRecorder } = await pageModule("picture_files.js");

const bytesOf = async (blob) => Buffer.from(await blob.arrayBuffer());

// 256 colours unlike each other, three bytes each.
const palette = (shift = 0) =>
  Uint8Array.from({ length: 768 }, (_, i) => ((i % 3) * 85 + Math.floor(i / 3) * 7 + shift) & 255);

// The colour of each pixel through the palette, three bytes each.
function rgbOf(indexes, colours) {
  const rgb = Buffer.alloc(indexes.length * 3);
  indexes.forEach((index, i) => rgb.set(colours.subarray(index * 3, index * 3 + 3), i * 3));
  return rgb;
}

// The file's chunks in order, each { type, body, crcGood }.
function chunks(file) {
  const out = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const typed = file.subarray(at + 4, at + 8 + length);
    out.push({
      type: typed.toString("latin1", 0, 4),
      body: typed.subarray(4),
      crcGood: nodeCrc32(typed) === file.readUInt32BE(at + 8 + length),
    });
    at += 12 + length;
  }
  return out;
}

describe("the indexed PNG", () => {
  test("holds the indexes and the palette, in chunks whose checksums are right", async () => {
    const picture = {
      width: 5,
      height: 3,
      indexes: Uint8Array.from({ length: 15 }, (_, i) => i * 17),
      colours: palette(),
    };
    const file = await bytesOf(await indexedPng(picture));
    const read = decodeIndexedPng(file);
    assert.equal(read.width, 5);
    assert.equal(read.height, 3);
    assert.deepEqual(Array.from(read.indexes), Array.from(picture.indexes));
    assert.ok(read.rgb.equals(rgbOf(picture.indexes, picture.colours)));
    assert.deepEqual(
      chunks(file).map((c) => [c.type, c.crcGood]),
      [
        ["IHDR", true],
        ["PLTE", true],
        ["pHYs", true],
        ["IDAT", true],
        ["IEND", true],
      ],
    );
  });

  // A 4:3 screen: a pixel of a width x height picture is 4 / width wide and
  // 3 / height tall, so it has width x 3 pixels a unit across to height x 4
  // down, in lowest terms.
  const ASPECTS = [
    { width: 320, height: 200, across: 6, down: 5 },
    { width: 320, height: 240, across: 1, down: 1 },
    { width: 360, height: 480, across: 9, down: 16 },
    { width: 256, height: 60, across: 16, down: 5 },
  ];
  for (const { width, height, across, down } of ASPECTS) {
    test(`says the pixels' shape on a 4:3 screen: ${width} x ${height} is ${across}:${down}`, async () => {
      const picture = { width, height, indexes: new Uint8Array(width * height), colours: palette() };
      const phys = chunks(await bytesOf(await indexedPng(picture))).find((c) => c.type === "pHYs");
      assert.deepEqual([phys.body.readUInt32BE(0), phys.body.readUInt32BE(4), phys.body[8]], [across, down, 0]);
    });
  }

  test("without the aspect, as the inspector's planes, has no pHYs", async () => {
    const picture = { width: 4, height: 4, indexes: new Uint8Array(16), colours: palette() };
    const types = chunks(await bytesOf(await indexedPng(picture, { aspect: false }))).map((c) => c.type);
    assert.deepEqual(types, ["IHDR", "PLTE", "IDAT", "IEND"]);
  });
});

describe("the GIF", () => {
  // Pictures whose compression takes the coder's every path: noise fills
  // its table of strings again and again (and the codes reach 12 bits), one
  // colour makes ever longer strings, and stripes repeat a row.
  let seed = 12345;
  const noise = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24;
  const PICTURES = [
    { what: "noise", width: 320, height: 200, index: () => noise() },
    { what: "one colour", width: 320, height: 240, index: () => 7 },
    { what: "stripes", width: 360, height: 480, index: (i) => (i % 360) & 255 },
    { what: "one pixel", width: 1, height: 1, index: () => 200 },
  ];
  for (const { what, width, height, index } of PICTURES) {
    test(`a frame of ${what} (${width} x ${height}) comes back as it went in`, async () => {
      const indexes = Uint8Array.from({ length: width * height }, (_, i) => index(i));
      const colours = palette();
      const recorder = new GifRecorder();
      assert.equal(recorder.frame(1, 0, { number: 1, width, height, indexes, colours }), true);
      const gif = decodeGif(await bytesOf(recorder.finish()));
      assert.equal(gif.width, width);
      assert.equal(gif.height, height);
      assert.equal(gif.frames.length, 1);
      assert.ok(gif.frames[0].rgb.equals(rgbOf(indexes, colours)), "the pixels differ");
    });
  }

  // Frames as a 70 Hz machine shows them (a frame every 14.29 ms), each
  // picture one colour, index = its number.
  const square = (number, colours = palette()) => ({
    number,
    width: 2,
    height: 2,
    indexes: new Uint8Array(4).fill(number),
    colours,
  });
  const period = 1000 / 70;

  test("a frame sooner than 2 hundredths after the one before is left out, and the delays add up to the length", async () => {
    const recorder = new GifRecorder();
    // Pictures 1 to 4 at frames 0 to 4; picture 3 stands for two frames.
    for (const [frame, picture] of [
      [0, 1],
      [1, 2],
      [2, 3],
      [3, 3],
      [4, 4],
    ])
      recorder.frame(frame + 1, frame * period, square(picture));
    const gif = decodeGif(await bytesOf(recorder.finish()));
    // At hundredths 0, 1 (too soon: left out), 3 and 6; the recording ends a
    // frame after the last, at 7, so picture 4 would last 1: it is left out
    // and picture 3 lasts in its place.
    const shown = gif.frames.map((f) => ({ colour: Array.from(f.rgb.subarray(0, 3)), delay: f.delay }));
    const colour = (index) => Array.from(palette().subarray(index * 3, index * 3 + 3));
    assert.deepEqual(shown, [
      { colour: colour(1), delay: 3 },
      { colour: colour(3), delay: 4 },
    ]);
  });

  test("a frame of other colours carries its own table; one of another size ends the recording", async () => {
    const recorder = new GifRecorder();
    assert.equal(recorder.frame(1, 0, square(1)), true);
    assert.equal(recorder.frame(2, 3 * period, square(2, palette(100))), true);
    assert.equal(recorder.frame(3, 6 * period, { ...square(3), width: 4, indexes: new Uint8Array(8) }), false);
    const gif = decodeGif(await bytesOf(recorder.finish()));
    assert.deepEqual(
      gif.frames.map((f) => f.local),
      [false, true],
    );
    assert.deepEqual(Array.from(gif.frames[1].rgb.subarray(0, 3)), Array.from(palette(100).subarray(6, 9)));
  });
});
