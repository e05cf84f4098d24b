// The demos page in headless Chromium: each demo's canvas against a headless
// native run of the same moment, its ways out, and what the page says when a
// program cannot start.
//
//   KORVEL_WEB_DIR         the built page (build-web/bin)
//   KORVEL_NATIVE_BIN_DIR  the Linux build's programs and data (build/bin)
//   KORVEL_CHROMIUM        the browser; else `chromium` on PATH
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { decodeGif } from "./gif.mjs";
import { closeSite, openSite } from "./browser.mjs";
import { decodeIndexedPng, decodeRgbPng, readIndexedPng } from "./png.mjs";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.KORVEL_WEB_DIR || join(source, "build-web/bin");
const nativeDir = process.env.KORVEL_NATIVE_BIN_DIR || join(source, "build/bin");

// The player lays the picture out at more than twice 320 x 240 CSS pixels in
// this viewport, from about (83, 84) to (1017, 784).
const VIEWPORT = { width: 1100, height: 872 };
const PICTURE = { x: 120, y: 120 }; // a point well inside the picture

let site, browser, base;

before(async () => {
  site = await openSite(webDir);
  ({ browser, base } = site);
});

after(() => closeSite(site));

// A page for ?demo=...&settings; `grab` = { frame } keeps the picture of that
// frame at the emulated size, read as README tells an outside script to: in
// the korvel-frame event's listener, with window.korvel.screen.frame().
async function openPage(query, grab, viewport = VIEWPORT) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((grab) => {
    window.shown = { last: 0, grab: null };
    window.addEventListener("korvel-frame", (e) => {
      window.shown.last = e.detail.number;
      if (!grab || e.detail.number !== grab.frame) return;
      const f = window.korvel.screen.frame();
      const base64 = (bytes) => {
        let text = "";
        for (let i = 0; i < bytes.length; i += 4096) text += String.fromCharCode(...bytes.subarray(i, i + 4096));
        return btoa(text);
      };
      window.shown.grab = {
        number: f.number,
        width: f.width,
        height: f.height,
        indexes: base64(f.indexes),
        palette: base64(f.palette),
        rgb: base64(f.rgb),
      };
    });
  }, grab || null);
  await page.goto(base + "?" + new URLSearchParams(query).toString());
  page.errors = errors;
  return page;
}

async function ended(page, timeout = 30000) {
  await page.waitForSelector("body[data-ended]", { timeout });
  return page.evaluate(() => ({
    ...window.korvel.run,
    lastFrame: window.shown.last,
    canvasShown: !document.getElementById("picture").hidden,
    textShown: !document.getElementById("text").hidden,
    rows: Array.from(document.querySelectorAll("#text .rows > div"), (r) => r.textContent),
    endCard: document.getElementById("end").hidden ? null : document.getElementById("end").textContent,
  }));
}

async function frameReached(page, frame) {
  await page.waitForFunction((n) => window.shown.last >= n, frame, { timeout: 30000 });
}

// The native program, headless, with the machine settings of `env`, run in
// `dir` as ./program when given (its own directory otherwise).
function runNative(program, env, dir, args = []) {
  const path = dir ? "./" + program : join(nativeDir, program);
  const result = spawnSync(path, args, {
    cwd: dir || nativeDir,
    env: { ...process.env, KORVEL_DISPLAY: "headless", ...env },
    encoding: "latin1",
    timeout: 60000,
  });
  if (result.error) throw result.error;
  return result;
}

const VARIABLES = { clock: "KORVEL_CLOCK", fpu: "KORVEL_FPU", mouse: "KORVEL_MOUSE", input: "KORVEL_INPUT" };
const asEnvironment = (settings) => Object.fromEntries(Object.entries(settings).map(([k, v]) => [VARIABLES[k], v]));

describe("each demo's canvas shows the frame of a native run of the same moment", () => {
  const cases = [
    { demo: "starfield", frame: 90, settings: { clock: "12:00:00.00", input: "120:key 39; 122:key B9" } },
    { demo: "starfield", frame: 60, settings: { clock: "23:59:58.50", fpu: "0", input: "100:key 1C; 101:key 9C" } },
    { demo: "bulge", frame: 120, settings: { clock: "08:30:15.25", input: "150:key 39; 152:key B9" } },
    {
      demo: "bulge",
      frame: 90,
      settings: { clock: "12:00:00.00", fpu: "0", mouse: "0", input: "80:mouse 5 5 1; 100:key 01; 101:key 81" },
    },
    // The modes example in each mode, its argument from the address, and all
    // nine in turn, a key press for each.
    // The tall modes at a size where each of their lines is two canvas rows.
    ...Array.from({ length: 9 }, (_, mode) => ({
      demo: "modes",
      frame: 2,
      settings: { args: String(mode), input: "4:key 01; 5:key 81" },
      viewport: mode === 6 || mode === 7 ? { width: 1500, height: 1240 } : undefined,
    })),
    {
      demo: "modes",
      frame: 30,
      settings: { input: Array.from({ length: 9 }, (_, i) => `${10 * i + 5}:key 39; ${10 * i + 6}:key B9`).join("; ") },
    },
  ];
  for (const c of cases) {
    test(`${c.demo} ${new URLSearchParams(c.settings)} at frame ${c.frame}`, async () => {
      const captures = mkdtempSync(join(tmpdir(), "korvel-web-"));
      try {
        const { args = "", ...settings } = c.settings;
        const native = runNative(
          c.demo,
          {
            ...asEnvironment(settings),
            KORVEL_CAPTURE: captures,
            KORVEL_CAPTURE_FRAMES: `${c.frame}-100000`,
          },
          undefined,
          args.split(" ").filter(Boolean),
        );
        assert.equal(native.status, 0, native.stderr);
        const frames = readdirSync(captures).sort();
        const nativeLast = Number(frames.at(-1).match(/\d+/)[0]);
        const expected = readIndexedPng(join(captures, frames[0]));

        const page = await openPage({ demo: c.demo, ...c.settings }, { frame: c.frame }, c.viewport);
        const run = await ended(page);
        const grab = await page.evaluate(() => window.shown.grab);
        await page.close();

        assert.deepEqual(page.errors, []);
        assert.equal(run.exitStatus, 0);
        assert.deepEqual(run.messages, []);
        assert.ok(grab, `the page never showed frame ${c.frame}`);
        assert.equal(grab.number, c.frame);
        assert.deepEqual([grab.width, grab.height], [expected.width, expected.height]);
        // The colour indexes and the palette, as the native capture has them.
        assert.ok(Buffer.from(grab.palette, "base64").equals(expected.palette), "the palettes differ");
        assert.ok(Buffer.from(grab.indexes, "base64").equals(expected.indexes), "the colour indexes differ");
        const shown = Buffer.from(grab.rgb, "base64");
        let differing = 0,
          first = -1;
        for (let i = 0; i < expected.width * expected.height; ++i) {
          if (shown.compare(expected.rgb, i * 3, i * 3 + 3, i * 3, i * 3 + 3) !== 0) {
            if (first < 0) first = i;
            ++differing;
          }
        }
        assert.equal(
          differing,
          0,
          `${differing} pixels differ, the first at ` +
            `(${first % expected.width}, ${Math.floor(first / expected.width)})`,
        );
        // The scripted input reached both at the same frame, so both ended
        // at the same one.
        assert.equal(run.lastFrame, nativeLast);
      } finally {
        rmSync(captures, { recursive: true, force: true });
      }
    });
  }
});

describe("the pictures the page keeps", () => {
  // Their buffers serve again once the page lets go of them: never before.
  test("stay as they were while newer ones come", async () => {
    const page = await browser.newPage({ viewport: VIEWPORT });
    // A buffer handed back twice cannot be handed over: the page says so.
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.addInitScript(() => {
      window.held = { checked: 0, changed: [] };
      const sum = (a) => {
        let s = 0;
        for (let i = 0; i < a.length; ++i) s = (s * 31 + a[i]) | 0;
        return s;
      };
      let kept = [];
      addEventListener("korvel-frame", () => {
        const screen = window.korvel.screen;
        const now = [screen.onScreen, ...screen.sent].filter(Boolean);
        for (const k of kept) {
          if (!now.includes(k.picture)) continue;
          ++window.held.checked;
          if (sum(k.picture.indexes) !== k.sum) window.held.changed.push(k.picture.number);
        }
        kept = now.map((picture) => ({ picture, sum: sum(picture.indexes) }));
      });
    });
    await page.goto(base + "?demo=starfield");
    await page.waitForFunction(() => window.held.checked >= 100, null, { timeout: 30000 });
    const held = await page.evaluate(() => window.held);
    await page.close();
    assert.deepEqual(held.changed, [], "pictures changed while the page still held them");
    assert.deepEqual(errors, []);
  });
});

describe("a demo ends through its own exit path", () => {
  for (const demo of ["starfield", "bulge"]) {
    test(`${demo}: a key press`, async () => {
      const page = await openPage({ demo });
      await frameReached(page, 30);
      await page.keyboard.press("Space");
      const run = await ended(page);
      await page.close();
      assert.deepEqual(page.errors, []);
      assert.equal(run.exitStatus, 0);
      // The machine's audit found nothing left behind.
      assert.deepEqual(run.messages, []);
      // Back in text mode: the page shows the (empty) text screen.
      assert.equal(run.canvasShown, false);
      assert.equal(run.textShown, true);
      assert.equal(run.rows.length, 25);
      assert.ok(run.rows.every((r) => r.trim() === ""));
    });
  }

  // The press itself ends it, not its release: the page and the machine
  // agree on which event is which.
  test("starfield: a key held down, before it is let go", async () => {
    const page = await openPage({ demo: "starfield" });
    await frameReached(page, 30);
    await page.keyboard.down("KeyQ");
    const run = await ended(page);
    await page.keyboard.up("KeyQ");
    await page.close();
    assert.equal(run.exitStatus, 0);
  });

  test("starfield: the pointer resting where the picture opens is no motion, nor its nudge; come onto the picture, it is", async () => {
    const page = await browser.newPage({ viewport: VIEWPORT });
    const resting = { x: PICTURE.x + 400, y: PICTURE.y + 300 };
    await page.mouse.move(resting.x, resting.y);
    await page.addInitScript(() => {
      window.shown = { last: 0, moves: 0 };
      window.addEventListener("korvel-frame", (e) => (window.shown.last = e.detail.number));
      window.addEventListener("pointermove", (e) => {
        if (e.target.id === "picture") ++window.shown.moves;
      });
    });
    await page.goto(base + "?demo=starfield");
    await frameReached(page, 20);
    // The browser tells the page where the pointer rests once the picture
    // is under it, as a move to where it already is; then the hand nudges it.
    await page.mouse.move(resting.x, resting.y);
    await page.mouse.move(resting.x + 20, resting.y + 10, { steps: 2 });
    const seen = await page.evaluate(() => window.shown.last);
    await frameReached(page, seen + 30);
    assert.ok((await page.evaluate(() => window.shown.moves)) > 0, "no pointer event reached the picture");
    assert.equal(await page.evaluate(() => window.korvel.run.exitStatus), null);
    // Off the picture, back onto it, a moment there, and a motion.
    await page.mouse.move(PICTURE.x - 100, PICTURE.y - 100, { steps: 2 });
    await page.mouse.move(resting.x, resting.y, { steps: 2 });
    await page.waitForTimeout(700);
    await page.mouse.move(resting.x + 20, resting.y + 10, { steps: 2 });
    const run = await ended(page);
    await page.close();
    assert.equal(run.exitStatus, 0);
    assert.deepEqual(run.messages, []);
  });
});

describe("a program that cannot start says why on the page", () => {
  test("no coprocessor and no trig.dat: the fatal error on the text screen, as natively", async () => {
    const dir = mkdtempSync(join(tmpdir(), "korvel-web-"));
    try {
      copyFileSync(join(nativeDir, "starfield"), join(dir, "starfield"));
      const native = runNative("starfield", { KORVEL_FPU: "0" }, dir);
      assert.equal(native.status, 1);

      const page = await openPage({ demo: "starfield", fpu: "0", omit: "trig.dat" });
      const run = await ended(page);
      await page.close();
      assert.equal(run.exitStatus, 1);
      assert.equal(run.textShown, true);
      // Natively the program finds its files beside its executable, by its
      // full path; the page's program lies in the page's folder, "./".
      const lines = native.stdout
        .split("\n")
        .slice(0, -1)
        .map((line) => line.replace(`${dir}/`, "./"));
      assert.ok(lines.includes("Unable to open file: ./trig.dat"), native.stdout);
      const rows = run.rows.map((r) => r.trimEnd());
      assert.deepEqual(rows.slice(0, lines.length), lines);
      assert.ok(rows.slice(lines.length).every((r) => r === ""));
      // Then the end card, below the program's words.
      assert.match(run.endCard, /Starfield ended with exit status 1/);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test("a bad setting in the address: the machine's line beside the form, and nothing started", async () => {
    const page = await openPage({ demo: "bulge", clock: "25:00:00.00" });
    const run = await ended(page);
    const beside = await page.$eval("#settings-error", (e) => (e.hidden ? null : e.textContent));
    const started = await page.evaluate(() => window.korvelPlayer.module !== null);
    await page.close();
    assert.equal(run.exitStatus, 2);
    assert.equal(run.messages.length, 1);
    assert.match(run.messages[0], /^korvel: KORVEL_CLOCK="25:00:00.00" is not valid/);
    assert.equal(beside, run.messages[0]);
    assert.equal(run.lastFrame, 0);
    assert.equal(started, false);
  });
});

// A still picture given to the page's screen as the machine gives one:
// stripes one emulated pixel wide, across `axis`, of colours unlike their
// neighbours'.
const STRIPES = { width: 320, height: 240 };
const stripeColour = (i) => [(i * 37) & 255, (i * 91 + 40) & 255, 255 - ((i * 53) & 255)];

async function showStripes(page, axis, cssWidth) {
  await page.evaluate(
    ({ axis, cssWidth, width, height, colours }) => {
      const indexes = new Uint8Array(width * height);
      for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x) indexes[y * width + x] = (axis === "x" ? x : y) & 255;
      // The player's place on the page, with no program in it.
      document.getElementById("gallery").hidden = true;
      document.getElementById("player").hidden = false;
      // At whole pixels of the page, so that a picture's edges are its own.
      Object.assign(document.getElementById("screen").style, {
        position: "fixed",
        left: "0",
        top: "0",
        zIndex: "10",
        width: cssWidth + "px",
      });
      const s = window.korvel.screen;
      s.setGraphics(true);
      s.picture(indexes, width, height, new Uint8Array(colours), 1);
    },
    { axis, cssWidth, ...STRIPES, colours: Array.from({ length: 256 }, (_, i) => stripeColour(i)).flat() },
  );
  // The drawing side says when it has drawn the picture; two animation
  // frames later it is on the page.
  await page.waitForFunction(() => window.korvel.screen.onScreen?.number === 1);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return decodeRgbPng(await page.locator("#picture").screenshot());
}

describe("the picture on the page is crisp at any size", () => {
  for (const renderer of ["2d", "webgl"]) {
    for (const { scale, cssWidth } of [
      { scale: "1x", cssWidth: 320 },
      { scale: "1.875x", cssWidth: 600 },
      { scale: "3x", cssWidth: 960 },
    ]) {
      test(`${renderer}, ${scale}`, async () => {
        const page = await browser.newPage({ viewport: VIEWPORT });
        await page.goto(base + "?renderer=" + renderer);
        await page.waitForFunction(() => window.korvel.screen.renderer);
        assert.equal(await page.evaluate(() => window.korvel.screen.renderer), renderer);
        for (const axis of ["x", "y"]) {
          const shot = await showStripes(page, axis, cssWidth);
          const across = axis === "x" ? shot.width : shot.height;
          const source = axis === "x" ? STRIPES.width : STRIPES.height;
          assert.equal(across, Math.round(cssWidth * (axis === "x" ? 1 : 0.75)));
          // One line through the middle, across the stripes.
          const at = (i) => {
            const o =
              axis === "x" ? ((shot.height >> 1) * shot.width + i) * 3 : (i * shot.width + (shot.width >> 1)) * 3;
            return [shot.rgb[o], shot.rgb[o + 1], shot.rgb[o + 2]];
          };
          const k = across / source;
          const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
          let blends = 0;
          for (let i = 0; i < across; ++i) {
            const nearest = Math.floor(((i + 0.5) * source) / across);
            if (Number.isInteger(k)) {
              // Each emulated pixel an exact k x k block.
              assert.deepEqual(at(i), stripeColour(Math.floor(i / k) & 255), `${axis} ${i}`);
              continue;
            }
            const exact = [nearest - 1, nearest, nearest + 1].some((s) => s >= 0 && same(at(i), stripeColour(s & 255)));
            if (exact) continue;
            ++blends;
            // A blend is one pixel wide, between two exact ones, and lies
            // between their colours.
            assert.ok(i > 0 && i < across - 1, `${axis}: a blend at the edge, ${i}`);
            const before = stripeColour(Math.floor(((i - 0.5) * source) / across) & 255);
            const after = stripeColour(Math.floor(((i + 1.5) * source) / across) & 255);
            assert.ok(
              same(at(i - 1), before) && same(at(i + 1), after),
              `${axis} ${i}: a blend beside ${at(i - 1)} and ${at(i + 1)}`,
            );
            for (let c = 0; c < 3; ++c)
              assert.ok(
                at(i)[c] >= Math.min(before[c], after[c]) && at(i)[c] <= Math.max(before[c], after[c]),
                `${axis} ${i}: ${at(i)} is no blend of ${before} and ${after}`,
              );
          }
          if (!Number.isInteger(k)) assert.ok(blends > 0, "no edge is blended: not scaled linearly");
        }
        await page.close();
      });
    }
  }
});

// The frame period of the 320 x 240 mode in hundredths of a second: 800
// dots by 527 lines at 25.175 MHz.
const MODE_1_HUNDREDTHS = (800 * 527 * 100) / 25.175e6;

// The page's interface as README gives it to outside scripts: the frame of a
// korvel-frame event, and the scaled picture on the canvas, which is that
// frame enlarged: every emulated pixel a block of its colour.
describe("an outside script reads the frames", () => {
  for (const renderer of ["2d", "webgl"]) {
    test(`each frame's picture and the scaled one (${renderer})`, async () => {
      const page = await browser.newPage({ viewport: VIEWPORT });
      await page.addInitScript(() => {
        const seen = (window.seen = { frames: 0, inconsistent: [], scaled: [], unmatched: 0 });
        const kept = new Map();
        let reading = false;
        const check = (f, s) => {
          const failures = [];
          const kx = s.width / f.width,
            ky = s.height / f.height;
          if (s.renderer === "2d" && (!Number.isInteger(kx) || !Number.isInteger(ky)))
            failures.push(`${s.width} x ${s.height} is no whole enlargement`);
          if (s.renderer === "webgl" && (kx < 2 || ky < 2)) failures.push(`${s.width} x ${s.height}`);
          for (let y = 0; y < f.height && failures.length < 5; ++y) {
            for (let x = 0; x < f.width && failures.length < 5; ++x) {
              // The whole block with the canvas's own drawing; its middle
              // with WebGL, whose blend between blocks stays near their edges.
              const blocks =
                s.renderer === "2d"
                  ? Array.from({ length: kx * ky }, (_, i) => [x * kx + (i % kx), y * ky + Math.floor(i / kx)])
                  : [[Math.floor((x + 0.5) * kx), Math.floor((y + 0.5) * ky)]];
              for (const [bx, by] of blocks) {
                const at = (by * s.width + bx) * 4,
                  from = (y * f.width + x) * 3;
                for (let c = 0; c < 3; ++c)
                  if (Math.abs(s.rgba[at + c] - f.rgb[from + c]) > (s.renderer === "2d" ? 0 : 1))
                    failures.push(`(${x}, ${y}) at (${bx}, ${by})`);
              }
            }
          }
          seen.scaled.push({ number: s.number, renderer: s.renderer, failures });
        };
        window.addEventListener("korvel-frame", (e) => {
          const f = window.korvel.screen.frame();
          if (!f) return;
          ++seen.frames;
          if (f.number !== e.detail.number) seen.inconsistent.push(`frame ${f.number} at event ${e.detail.number}`);
          for (let i = 0; i < f.width * f.height; ++i)
            for (let c = 0; c < 3; ++c)
              if (f.rgb[i * 3 + c] !== f.palette[f.indexes[i] * 3 + c]) {
                seen.inconsistent.push(`frame ${f.number}: pixel ${i} is not its palette's colour`);
                i = f.width * f.height;
                break;
              }
          kept.set(f.number, f);
          kept.delete(f.number - 30);
          if (reading || e.detail.number < 10) return;
          reading = true;
          window.korvel.screen.readScaled().then((s) => {
            reading = false;
            if (s && kept.has(s.number)) check(kept.get(s.number), s);
            else ++seen.unmatched;
          });
        });
      });
      await page.goto(base + "?" + new URLSearchParams({ demo: "starfield", clock: "12:00:00.00", renderer }));
      await page.waitForFunction(() => window.seen.scaled.length >= 5, null, { timeout: 30000 });
      const seen = await page.evaluate(() => window.seen);
      await page.close();
      assert.deepEqual(seen.inconsistent, []);
      for (const s of seen.scaled) {
        assert.equal(s.renderer, renderer);
        assert.deepEqual(s.failures, [], `the scaled picture of frame ${s.number}`);
      }
    });
  }
});

describe("the picture on the page outlives a lost WebGL context", () => {
  test("the context given back shows the picture that stood", async () => {
    const page = await browser.newPage({ viewport: VIEWPORT });
    await page.goto(base + "?renderer=webgl");
    await page.waitForFunction(() => window.korvel.screen.renderer);
    assert.equal(await page.evaluate(() => window.korvel.screen.renderer), "webgl");
    const before = await showStripes(page, "x", 960);
    await page.evaluate(() => window.korvel.screen.drawing({ kind: "lose-context" }));
    let after = null;
    for (let tries = 0; tries < 25; ++tries) {
      await page.waitForTimeout(200);
      after = decodeRgbPng(await page.locator("#picture").screenshot());
      if (Buffer.compare(Buffer.from(after.rgb), Buffer.from(before.rgb)) === 0) break;
    }
    await page.close();
    assert.equal(after.width, before.width);
    assert.ok(
      Buffer.compare(Buffer.from(after.rgb), Buffer.from(before.rgb)) === 0,
      "the picture did not come back with the context",
    );
  });
});

describe("recording in the page", () => {
  test("a screenshot and a GIF of starfield: the native run's frames, at their times", async () => {
    const settings = { clock: "12:00:00.00", input: "150:key 39; 152:key B9" };
    const [gifFrom, gifTo, shotAt] = [40, 100, 60];
    const captures = mkdtempSync(join(tmpdir(), "korvel-web-"));
    try {
      const native = runNative("starfield", {
        ...asEnvironment(settings),
        KORVEL_CAPTURE: captures,
        KORVEL_CAPTURE_FRAMES: `${gifFrom}-${gifTo}`,
      });
      assert.equal(native.status, 0, native.stderr);
      const page = await browser.newPage({ viewport: VIEWPORT });
      await page.addInitScript(
        ({ gifFrom, gifTo, shotAt }) => {
          window.made = {};
          const base64 = async (blob) => {
            const bytes = new Uint8Array(await blob.arrayBuffer());
            let text = "";
            for (let i = 0; i < bytes.length; i += 4096) text += String.fromCharCode(...bytes.subarray(i, i + 4096));
            return btoa(text);
          };
          window.addEventListener("korvel-frame", async (e) => {
            const r = window.korvelRecording,
              n = e.detail.number;
            if (n === gifFrom) r.startGifRecording();
            if (n === shotAt) {
              const png = await r.takeScreenshot();
              window.made.png = { frame: png.frame, data: await base64(png) };
            }
            if (n === gifTo) {
              const gif = await r.stopGifRecording();
              // The browser itself can open it.
              const bitmap = await createImageBitmap(gif);
              window.made.gif = { data: await base64(gif), width: bitmap.width, height: bitmap.height };
            }
          });
        },
        { gifFrom, gifTo, shotAt },
      );
      await page.goto(base + "?" + new URLSearchParams({ demo: "starfield", ...settings }));
      await page.waitForSelector("body[data-ended]", { timeout: 30000 });
      await page.waitForFunction(() => window.made.gif && window.made.png);
      const made = await page.evaluate(() => window.made);
      await page.close();
      const nativeFrame = (n) => readIndexedPng(join(captures, `frame_${String(n).padStart(6, "0")}.png`));

      // The screenshot: the frame on the canvas, as the native run has it.
      const png = decodeIndexedPng(Buffer.from(made.png.data, "base64"));
      // The frame on show: the drawing side may be a few frames behind the
      // frames announced on a busy machine.
      assert.ok(made.png.frame >= shotAt - 5 && made.png.frame <= shotAt, `frame ${made.png.frame}`);
      const expected = nativeFrame(made.png.frame);
      assert.deepEqual([png.width, png.height], [expected.width, expected.height]);
      assert.ok(png.rgb.equals(expected.rgb), "the screenshot differs from the native frame");

      const gif = decodeGif(Buffer.from(made.gif.data, "base64"));
      assert.deepEqual([made.gif.width, made.gif.height, gif.width, gif.height], [320, 240, 320, 240]);
      // Frames from gifFrom to the one before gifTo, each the native frame
      // shown at its time; frames left out only where one would have
      // followed the one before sooner than 2 hundredths.
      const at = (n) => Math.round((n - gifFrom) * MODE_1_HUNDREDTHS);
      let shownAt = 0,
        previous = gifFrom - 1;
      for (const [i, f] of gif.frames.entries()) {
        let n = previous + 1;
        while (n < gifTo && !nativeFrame(n).rgb.equals(f.rgb)) ++n;
        assert.ok(n < gifTo, `GIF frame ${i} is none of the native frames after ${previous}`);
        if (i === 0) assert.equal(n, gifFrom);
        assert.equal(shownAt, at(n), `GIF frame ${i} (native ${n}) shows at ${shownAt} hundredths`);
        for (let left = previous + 1; left < n; ++left)
          assert.ok(at(left) - at(previous) < 2, `native frame ${left} was left out for nothing`);
        assert.ok(f.delay >= 2, `GIF frame ${i} lasts ${f.delay} hundredths`);
        shownAt += f.delay;
        previous = n;
      }
      // At the end, a frame that would last less is left out too.
      for (let left = previous + 1; left < gifTo; ++left)
        assert.ok(
          at(left) - at(previous) < 2 || at(gifTo) - at(left) < 2,
          `native frame ${left} was left out for nothing`,
        );
      assert.equal(shownAt, at(gifTo), "the GIF is not as long as the recording");
      assert.ok(gif.frames.length > (gifTo - gifFrom) / 2);
    } finally {
      rmSync(captures, { recursive: true, force: true });
    }
  });

  test("the session's input replays natively to the same frames", async () => {
    const page = await openPage({ demo: "starfield", clock: "07:15:30.20" });
    await page.evaluate(() => {
      window.pictures = new Map();
      window.addEventListener("korvel-frame", (e) => {
        const f = window.korvel.screen.frame();
        window.pictures.set(e.detail.number, f.rgb);
        window.pictures.delete(e.detail.number - 3);
      });
    });
    await frameReached(page, 40);
    await page.keyboard.press("KeyX");
    const run = await ended(page);
    const input = await page.evaluate(() => window.korvelRecording.recordedInput());
    const last = await page.evaluate((n) => Array.from(window.pictures.get(n)), run.lastFrame);
    await page.close();
    assert.equal(run.exitStatus, 0);
    const lines = input.trimEnd().split("\n");
    assert.equal(lines[0], "# KORVEL_CLOCK=07:15:30.20");
    // X (scan code 2D) pressed, in the frame the program took it; the program
    // ends on it, so its release may never have been given to it.
    assert.equal(lines[1].replace(/^\d+:/, ""), "key 2D");

    const captures = mkdtempSync(join(tmpdir(), "korvel-web-"));
    try {
      const native = runNative("starfield", {
        KORVEL_CLOCK: "07:15:30.20",
        KORVEL_INPUT: lines.slice(1).join(";"),
        KORVEL_CAPTURE: captures,
        KORVEL_CAPTURE_FRAMES: `${run.lastFrame - 1}-100000`,
      });
      assert.equal(native.status, 0, native.stderr);
      const frames = readdirSync(captures).sort();
      assert.equal(Number(frames.at(-1).match(/\d+/)[0]), run.lastFrame);
      assert.ok(readIndexedPng(join(captures, frames.at(-1))).rgb.equals(Buffer.from(last)), "the last frames differ");
    } finally {
      rmSync(captures, { recursive: true, force: true });
    }
  });

  for (const how of ["chords", "buttons"])
    test(`Ctrl+Alt+S, G and I, or the player's buttons, save a screenshot, a GIF and the input, and the program never sees them (${how})`, async () => {
      const page = await openPage({ demo: "starfield", clock: "12:00:00.00" });
      await frameReached(page, 30);
      const BUTTONS = { KeyS: "#shot", KeyG: "#gif", KeyI: "#input" };
      const chord = async (key) => {
        if (how === "buttons") return page.click(BUTTONS[key]);
        await page.keyboard.down("Control");
        await page.keyboard.down("Alt");
        await page.keyboard.press(key);
        await page.keyboard.up("Alt");
        await page.keyboard.up("Control");
      };
      const saved = async (key) => {
        const [download] = await Promise.all([page.waitForEvent("download"), chord(key)]);
        return { name: download.suggestedFilename(), data: readFileSync(await download.path()) };
      };
      const png = await saved("KeyS");
      await chord("KeyG");
      const seen = await page.evaluate(() => window.shown.last);
      await frameReached(page, seen + 20);
      const gif = await saved("KeyG");
      const input = await saved("KeyI");
      const running = await page.evaluate(() => window.korvel.run.exitStatus);
      // The keys go to the program again once the picture has the focus.
      await page.focus("#screen");
      await page.keyboard.press("Space");
      await ended(page);
      await page.close();

      assert.equal(running, null, "a chord ended the demo");
      assert.equal(input.name, "starfield-input.txt");
      assert.equal(input.data.toString(), "# KORVEL_CLOCK=12:00:00.00\n");
      assert.ok(decodeGif(gif.data).frames.length >= 10);
      assert.equal(gif.name, "starfield.gif");
      const frame = Number(png.name.match(/^starfield-frame_(\d{6})\.png$/)[1]);
      const captures = mkdtempSync(join(tmpdir(), "korvel-web-"));
      try {
        const native = runNative("starfield", {
          KORVEL_CLOCK: "12:00:00.00",
          KORVEL_FRAMES: String(frame + 1),
          KORVEL_CAPTURE: captures,
          KORVEL_CAPTURE_FRAMES: String(frame),
        });
        assert.equal(native.status, 0, native.stderr);
        assert.ok(decodeIndexedPng(png.data).rgb.equals(readIndexedPng(join(captures, readdirSync(captures)[0])).rgb));
      } finally {
        rmSync(captures, { recursive: true, force: true });
      }
    });
});

test("the page's size and its time to the first frame", async (t) => {
  for (const demo of ["starfield", "bulge"]) {
    const size = (name) => gzipSync(readFileSync(join(webDir, name)), { level: 9 }).length;
    const code = size(`${demo}.wasm`) + size(`${demo}.js`);
    // The page's HTML, style and modules, the inspector's aside: every
    // file beside the programs' own.
    const programFiles = /^(starfield|bulge|modes)\./;
    const page = readdirSync(webDir)
      .filter((name) => /\.(html|css|js)$/.test(name) && !programFiles.test(name) && !name.startsWith("vga_panel."))
      .reduce((sum, name) => sum + size(name), 0);
    const data = size(`${demo}.data`);
    const opened = await openPage({ demo });
    await frameReached(opened, 1);
    const first = await opened.evaluate(() => window.korvel.run.firstFrameMs);
    await opened.close();
    t.diagnostic(
      `${demo}: wasm + JavaScript ${(code / 1024).toFixed(1)} KiB gzipped, page ` +
        `${(page / 1024).toFixed(1)} KiB, data ${(data / 1024).toFixed(1)} KiB; ` +
        `first frame ${first.toFixed(0)} ms after the page began to load`,
    );
    assert.ok(first > 0);
  }
});
