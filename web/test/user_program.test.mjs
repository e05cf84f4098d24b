// A program built outside korvel's tree against the installed browser build:
// the template project (examples/template, built by scripts/web-user-test),
// whose backdrop is drawn at build time by a generator of its own. Its page,
// made by korvel_add_program, lists it, starts it with the backdrop and the
// trig.dat packed beside it, and shows the frames the project's native frame
// test keeps in golden/.
//
//   KORVEL_USER_WEB_DIR  the folder the program and its page were built in
//   KORVEL_USER_GOLDEN   the project's stored frames (examples/template/golden)
//   KORVEL_CHROMIUM      the browser; else `chromium` on PATH
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { closeSite, openSite } from "./browser.mjs";
import { readIndexedPng } from "./png.mjs";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.KORVEL_USER_WEB_DIR;
const goldenDir = process.env.KORVEL_USER_GOLDEN || join(source, "examples/template/golden");

// The frames and the clock of the template's korvel_add_frame_test.
const FRAMES = [1, 30, 60];
const CLOCK = "12:00:00.00";
// Three screen pixels for one of the 320 x 240 frame, as in page.test.mjs.
const VIEWPORT = { width: 1100, height: 872 };
const EDGE_COLOUR = 255; // the cube's white, in the backdrop's palette

let site, browser, base;

before(async () => {
  assert.ok(webDir, "set KORVEL_USER_WEB_DIR to the built program's folder");
  site = await openSite(webDir);
  ({ browser, base } = site);
});

after(() => closeSite(site));

// The page at `query`, keeping the picture the page was sent for each of
// `frames`, at the emulated size, as base64 RGB.
async function openPage(query, frames) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((frames) => {
    window.shown = { last: 0, grabs: {} };
    window.addEventListener("korvel-frame", (e) => {
      window.shown.last = e.detail.number;
      if (!frames.includes(e.detail.number)) return;
      // As README tells an outside script to read the frame of the event.
      const f = window.korvel.screen.frame();
      let rgb = "";
      for (let i = 0; i < f.rgb.length; i += 4096) rgb += String.fromCharCode(...f.rgb.subarray(i, i + 4096));
      window.shown.grabs[e.detail.number] = { number: f.number, width: f.width, height: f.height, rgb: btoa(rgb) };
    });
  }, frames);
  await page.goto(base + "?" + new URLSearchParams(query));
  page.errors = errors;
  return page;
}

const golden = FRAMES.map((frame) => ({
  frame,
  ...readIndexedPng(join(goldenDir, `frame_${String(frame).padStart(6, "0")}.png`)),
}));

// Without a coprocessor the tables come from the page's trig.dat, and the
// cube is where the computed ones put it.
for (const settings of [{ clock: CLOCK }, { clock: CLOCK, fpu: "0" }]) {
  test(`the cube's page shows the native frame test's frames (${new URLSearchParams(settings)})`, async () => {
    const { width, height } = golden[0];
    const page = await openPage(settings, FRAMES);
    await page.waitForFunction((n) => window.shown.last >= n, FRAMES.at(-1), { timeout: 30000 });
    const links = await page.$$eval("nav a", (as) => as.map((a) => [a.textContent, a.getAttribute("href")]));
    await page.keyboard.press("Space");
    await page.waitForSelector("body[data-ended]", { timeout: 30000 });
    const run = await page.evaluate(() => window.korvel.run);
    const grabs = await page.evaluate(() => window.shown.grabs);
    await page.close();

    assert.deepEqual(page.errors, []);
    assert.deepEqual(links, [["cube", "?" + new URLSearchParams({ ...settings, demo: "cube" })]]);
    assert.equal(run.demo, "cube");
    assert.equal(run.exitStatus, 0);
    assert.deepEqual(run.messages, []);

    for (const expected of golden) {
      // Frame 1 is the screen the mode set leaves; the later ones are
      // pictures. A stored picture of the backdrop alone, or of nothing,
      // would prove nothing of the program.
      if (expected.frame > 1) {
        assert.ok(expected.indexes.includes(EDGE_COLOUR), `frame ${expected.frame}: no edge in the stored frame`);
        assert.ok(new Set(expected.indexes).size > 100, `frame ${expected.frame}: the stored frame has no backdrop`);
      }
      const grab = grabs[expected.frame];
      assert.ok(grab, `the page never showed frame ${expected.frame}`);
      assert.equal(grab.number, expected.frame);
      assert.deepEqual([grab.width, grab.height], [width, height]);
      const shown = Buffer.from(grab.rgb, "base64");
      let differing = 0,
        first = -1;
      for (let i = 0; i < width * height; ++i) {
        if (shown.compare(expected.rgb, i * 3, i * 3 + 3, i * 3, i * 3 + 3) !== 0) {
          if (first < 0) first = i;
          ++differing;
        }
      }
      assert.equal(
        differing,
        0,
        `frame ${expected.frame}: ${differing} pixels differ, the first at ` +
          `(${first % width}, ${Math.floor(first / width)})`,
      );
    }
  });
}
