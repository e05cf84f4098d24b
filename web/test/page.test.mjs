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

import { serve } from "../serve.mjs";
import { launchBrowser } from "./browser.mjs";
import { readIndexedPng } from "./png.mjs";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.KORVEL_WEB_DIR || join(source, "build-web/bin");
const nativeDir = process.env.KORVEL_NATIVE_BIN_DIR || join(source, "build/bin");

// The player lays the picture out at more than twice 320 x 240 CSS pixels in
// this viewport, from about (83, 84) to (1017, 784).
const VIEWPORT = { width: 1100, height: 872 };
const PICTURE = { x: 120, y: 120 }; // a point well inside the picture

let server, browser, base;

before(async () => {
  server = await serve(webDir);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A page for ?demo=...&settings; `grab` = { frame, width, height } keeps the
// canvas at that frame, sampled at the centre of each of the frame's pixels.
async function openPage(query, grab, viewport = VIEWPORT) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((grab) => {
    window.shown = { last: 0, grab: null };
    window.addEventListener("korvel-frame", (e) => {
      window.shown.last = e.detail.number;
      if (!grab || e.detail.number !== grab.frame) return;
      const canvas = document.getElementById("picture");
      const W = canvas.width, H = canvas.height;
      const rgba = canvas.getContext("2d").getImageData(0, 0, W, H).data;
      let rgb = "";
      for (let y = 0; y < grab.height; ++y) {
        const sy = Math.floor(((y + 0.5) * H) / grab.height);
        for (let x = 0; x < grab.width; ++x) {
          const at = (sy * W + Math.floor(((x + 0.5) * W) / grab.width)) * 4;
          rgb += String.fromCharCode(rgba[at], rgba[at + 1], rgba[at + 2]);
        }
      }
      window.shown.grab = { W, H, rgb: btoa(rgb) };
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
const asEnvironment = (settings) =>
  Object.fromEntries(Object.entries(settings).map(([k, v]) => [VARIABLES[k], v]));

describe("each demo's canvas shows the frame of a native run of the same moment", () => {
  const cases = [
    { demo: "starfield", frame: 90, settings: { clock: "12:00:00.00", input: "120:key 39; 122:key B9" } },
    { demo: "starfield", frame: 60,
      settings: { clock: "23:59:58.50", fpu: "0", input: "100:key 1C; 101:key 9C" } },
    { demo: "bulge", frame: 120, settings: { clock: "08:30:15.25", input: "150:key 39; 152:key B9" } },
    { demo: "bulge", frame: 90,
      settings: { clock: "12:00:00.00", fpu: "0", mouse: "0", input: "80:mouse 5 5 1; 100:key 01; 101:key 81" } },
    // The modes example in each mode, its argument from the address, and all
    // nine in turn, a key press for each.
    // The tall modes at a size where each of their lines is two canvas rows.
    ...Array.from({ length: 9 }, (_, mode) => ({
      demo: "modes", frame: 2, settings: { args: String(mode), input: "4:key 01; 5:key 81" },
      viewport: mode === 6 || mode === 7 ? { width: 1500, height: 1240 } : undefined,
    })),
    { demo: "modes", frame: 30, settings: { input: Array.from({ length: 9 }, (_, i) =>
        `${10 * i + 5}:key 39; ${10 * i + 6}:key B9`).join("; ") } },
  ];
  for (const c of cases) {
    test(`${c.demo} ${new URLSearchParams(c.settings)} at frame ${c.frame}`, async () => {
      const captures = mkdtempSync(join(tmpdir(), "korvel-web-"));
      try {
        const { args = "", ...settings } = c.settings;
        const native = runNative(c.demo, {
          ...asEnvironment(settings),
          KORVEL_CAPTURE: captures,
          KORVEL_CAPTURE_FRAMES: `${c.frame}-100000`,
        }, undefined, args.split(" ").filter(Boolean));
        assert.equal(native.status, 0, native.stderr);
        const frames = readdirSync(captures).sort();
        const nativeLast = Number(frames.at(-1).match(/\d+/)[0]);
        const expected = readIndexedPng(join(captures, frames[0]));

        const page = await openPage({ demo: c.demo, ...c.settings },
                                    { frame: c.frame, width: expected.width, height: expected.height },
                                    c.viewport);
        const run = await ended(page);
        const grab = await page.evaluate(() => window.shown.grab);
        await page.close();

        assert.deepEqual(page.errors, []);
        assert.equal(run.exitStatus, 0);
        assert.deepEqual(run.messages, []);
        assert.ok(grab, `the page never showed frame ${c.frame}`);
        // Twice the width; the tall modes' lines at least one canvas row each.
        assert.ok(grab.W >= 2 * expected.width && grab.H >= expected.height,
                  `the canvas is only ${grab.W} x ${grab.H}`);
        const shown = Buffer.from(grab.rgb, "base64");
        let differing = 0, first = -1;
        for (let i = 0; i < expected.width * expected.height; ++i) {
          if (shown.compare(expected.rgb, i * 3, i * 3 + 3, i * 3, i * 3 + 3) !== 0) {
            if (first < 0) first = i;
            ++differing;
          }
        }
        assert.equal(differing, 0, `${differing} pixels differ, the first at ` +
          `(${first % expected.width}, ${Math.floor(first / expected.width)})`);
        // The scripted input reached both at the same frame, so both ended
        // at the same one.
        assert.equal(run.lastFrame, nativeLast);
      } finally {
        rmSync(captures, { recursive: true, force: true });
      }
    });
  }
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

  test("starfield: the pointer resting where the picture opens is no motion; moving it is", async () => {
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
    // is under it, as a move to where it already is.
    await page.mouse.move(resting.x, resting.y);
    const seen = await page.evaluate(() => window.shown.last);
    await frameReached(page, seen + 30);
    assert.ok((await page.evaluate(() => window.shown.moves)) > 0, "no pointer event reached the picture");
    assert.equal(await page.evaluate(() => window.korvel.run.exitStatus), null);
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

test("the page's size and its time to the first frame", async (t) => {
  for (const demo of ["starfield", "bulge"]) {
    const size = (name) => gzipSync(readFileSync(join(webDir, name)), { level: 9 }).length;
    const code = size(`${demo}.wasm`) + size(`${demo}.js`);
    const page = size("index.html") + size("page.js") + size("screen.js") + size("style.css");
    const data = size(`${demo}.data`);
    const opened = await openPage({ demo });
    await frameReached(opened, 1);
    const first = await opened.evaluate(() => window.korvel.run.firstFrameMs);
    await opened.close();
    t.diagnostic(`${demo}: wasm + JavaScript ${(code / 1024).toFixed(1)} KiB gzipped, page ` +
                 `${(page / 1024).toFixed(1)} KiB, data ${(data / 1024).toFixed(1)} KiB; ` +
                 `first frame ${first.toFixed(0)} ms after the page began to load`);
    assert.ok(first > 0);
  }
});
