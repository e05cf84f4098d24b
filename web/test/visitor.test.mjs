// The page as a visitor finds it, in headless Chromium at a laptop's
// 1280 x 800, a desktop's 1920 x 1080 and a 390 x 844 touch phone: the
// picture keeps its shape with the inspector open, a keyboard alone reaches
// every control without ending the demo, a phone reaches them by touch, the
// form's scripted input is read, the page's own gestures never end a demo,
// loading shows on the picture, and axe finds nothing to fault.
//
//   KORVEL_WEB_DIR, KORVEL_NATIVE_BIN_DIR, KORVEL_CHROMIUM as for page.test.mjs
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { closeSite, openSite } from "./browser.mjs";
import { decodeGif } from "./gif.mjs";
import { decodeIndexedPng, readIndexedPng } from "./png.mjs";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.KORVEL_WEB_DIR || join(source, "build-web/bin");
const nativeDir = process.env.KORVEL_NATIVE_BIN_DIR || join(source, "build/bin");
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

const LAPTOP = { name: "1280x800", viewport: { width: 1280, height: 800 } };
const DESKTOP = { name: "1920x1080", viewport: { width: 1920, height: 1080 } };
const PHONE = { name: "390x844 phone", viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
const SMALL_PHONE = { ...PHONE, name: "320x640 phone", viewport: { width: 320, height: 640 } };
const VISITORS = [LAPTOP, DESKTOP, PHONE];

let site, browser, base;

before(async () => {
  site = await openSite(webDir);
  ({ browser, base } = site);
});

after(() => closeSite(site));

// A page of `visitor`'s at `query` that keeps the frames it was told of and
// the errors it threw. `context` options add to the visitor's.
async function visit(visitor, query = "", options = {}) {
  const { name, ...device } = visitor;
  const context = await browser.newContext({ ...device, acceptDownloads: true, ...options });
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.addInitScript(() => {
    window.shown = { last: 0, count: 0 };
    window.addEventListener("korvel-frame", (e) => {
      window.shown.last = e.detail.number;
      ++window.shown.count;
    });
  });
  await page.goto(base + query);
  page.done = () => context.close();
  return page;
}

const lastFrame = (page) => page.evaluate(() => window.shown.last);
async function framesGoOn(page, frames = 20) {
  const from = await page.evaluate(() => window.shown.count);
  try {
    await page.waitForFunction(
      (n) => window.shown.count >= n || document.body.dataset.ended !== undefined,
      from + frames,
      { timeout: 30000 },
    );
  } catch (e) {
    const state = await page.evaluate(() => ({
      run: window.korvel.run,
      paused: window.korvel.screen.paused,
      status: document.getElementById("status").textContent,
      count: window.shown.count,
      hidden: document.visibilityState,
    }));
    throw new Error(`no frames came after frame ${from}: ${JSON.stringify(state)}`, { cause: e });
  }
}
const exitStatus = (page) => page.evaluate(() => window.korvel.run.exitStatus);
const active = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);

// The demo still runs: frames come and it has not ended.
async function stillRunning(page, what) {
  await framesGoOn(page, 10);
  assert.equal(await exitStatus(page), null, `${what} ended the demo`);
}

// Tab (or Shift+Tab) until the focus is on `selector`, as a visitor would,
// the demo running all the while.
async function tabTo(page, selector, backwards = false) {
  for (let i = 0; i < 40; ++i) {
    if (await page.evaluate((s) => document.activeElement?.matches(s), selector)) return;
    await page.keyboard.press(backwards ? "Shift+Tab" : "Tab");
    assert.equal(await exitStatus(page), null, `Tab ended the demo on its way to ${selector}`);
  }
  assert.fail(`Tab never reached ${selector}; the focus is on ${await active(page)}`);
}

// Where the element is on the screen, in CSS pixels.
const boxOf = (page, selector) => page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());

// The picture is 4:3 and wholly inside the window.
async function pictureInView(page, what) {
  const { box, width, height } = await page.evaluate(() => ({
    box: document.getElementById("picture").getBoundingClientRect().toJSON(),
    width: innerWidth,
    height: innerHeight,
  }));
  assert.ok(
    Math.abs(box.width / box.height - 4 / 3) < 0.01,
    `${what}: the picture is ${box.width} x ${box.height}, not 4:3`,
  );
  assert.ok(box.width >= 240, `${what}: the picture is ${box.width} wide`);
  assert.ok(
    box.left >= 0 && box.top >= 0 && box.right <= width + 0.5 && box.bottom <= height + 0.5,
    `${what}: the picture lies at ${JSON.stringify(box)} in a window of ${width} x ${height}`,
  );
  return box;
}

// The native program headless with `env`, and the last frame it showed.
function nativeLastFrame(program, env) {
  const captures = mkdtempSync(join(tmpdir(), "korvel-visitor-"));
  try {
    const result = spawnSync(join(nativeDir, program), [], {
      cwd: nativeDir,
      encoding: "latin1",
      timeout: 60000,
      env: { ...process.env, KORVEL_DISPLAY: "headless", ...env, KORVEL_CAPTURE: captures },
    });
    assert.equal(result.status, 0, result.stderr);
    return readdirSync(captures).length;
  } finally {
    rmSync(captures, { recursive: true, force: true });
  }
}

describe("the inspector beside or under the picture", () => {
  for (const visitor of VISITORS) {
    test(`${visitor.name}: the picture stays 4:3 and in view, opened by the address and by its button`, async () => {
      const page = await visit(visitor, "?demo=starfield&inspect=1");
      await framesGoOn(page);
      await page.waitForFunction(() => document.querySelector(".inspector-planes canvas"));
      const opened = await pictureInView(page, "opened by ?inspect=1");
      const panel = await boxOf(page, "#panels");
      assert.ok(panel.width > 200 && panel.height > 100, `the panel is ${panel.width} x ${panel.height}`);
      // Beside it or under it, never over it.
      assert.ok(
        panel.left >= opened.right - 0.5 || panel.top >= opened.bottom - 0.5,
        `the panel ${JSON.stringify(panel)} lies over the picture ${JSON.stringify(opened)}`,
      );
      await page.click(".inspector-toggle");
      const closed = await pictureInView(page, "closed");
      await page.click(".inspector-toggle");
      await page.evaluate(() => window.scrollTo(0, 0));
      const again = await pictureInView(page, "opened by its button");
      // A panel as wide as the window goes under the picture: the picture
      // keeps its size.
      assert.equal(again.width, opened.width);
      assert.ok(closed.width >= again.width);
      await stillRunning(page, "the inspector");
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }
});

// What of the inspector runs past the edge of its part, which cuts it off,
// or past the screen's: each part brought into view in turn, as a visitor
// scrolls to it, and what it shows there.
async function inspectorCutOff(page) {
  const cut = [];
  for (const part of await page.$$(".inspector-part")) {
    await part.scrollIntoViewIfNeeded();
    await page.waitForFunction((p) => p.querySelector("h3 ~ *")?.getBoundingClientRect().height > 0, part);
    cut.push(
      ...(await part.evaluate((p) => {
        const edge = Math.min(p.getBoundingClientRect().right, document.documentElement.clientWidth);
        const past = [];
        for (const e of p.querySelectorAll("*")) {
          const box = e.getBoundingClientRect();
          if (box.width && box.right > edge + 0.5)
            past.push(
              `${p.dataset.part}: ${e.tagName.toLowerCase()} "${e.textContent.slice(0, 40)}" ends at ${box.right}, the part at ${edge}`,
            );
        }
        return past.slice(0, 3);
      })),
    );
  }
  return cut;
}

describe("the inspector within the screen", () => {
  for (const visitor of [LAPTOP, PHONE, SMALL_PHONE]) {
    test(`${visitor.name}: opened by its button, nothing of it is wider than the screen or cut off at its part's edge`, async () => {
      const page = await visit(visitor, "?demo=modes&args=8");
      await framesGoOn(page);
      await page.click(".inspector-toggle");
      await page.waitForFunction(() => document.querySelector(".inspector-registers td.inspector-fields"));
      const { width } = visitor.viewport;
      const wide = await page.evaluate(() => ({ page: document.documentElement.scrollWidth, window: innerWidth }));
      assert.deepEqual(wide, { page: width, window: width }, `the page on a screen ${width} px wide`);
      assert.deepEqual(await inspectorCutOff(page), []);
      await page.evaluate(() => window.scrollTo(0, 0));
      await pictureInView(page, "scrolled back to the top");
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }
});

describe("a keyboard alone", () => {
  for (const visitor of VISITORS) {
    test(`${visitor.name}: starts a demo, pauses, opens the inspector, changes a setting and restarts it, never ending it`, async () => {
      const page = await visit(visitor, "");
      await tabTo(page, 'a.start[data-demo="starfield"]');
      await page.keyboard.press("Enter");
      await framesGoOn(page);
      // The visitor came to play: the picture has the keys.
      assert.equal(await active(page), "screen");
      await page.waitForFunction(
        () => getComputedStyle(document.getElementById("focus-hint")).visibility === "visible",
      );
      // Tab and Shift+Tab leave the picture and never reach the program.
      await page.keyboard.press("Shift+Tab");
      assert.notEqual(await active(page), "screen", "Shift+Tab left the focus on the picture");
      await stillRunning(page, "Shift+Tab");
      await tabTo(page, "#screen");
      await page.keyboard.press("Tab");
      assert.notEqual(await active(page), "screen", "Tab left the focus on the picture");
      await stillRunning(page, "Tab");

      // Pause and go on from its button, the focus staying on it.
      await tabTo(page, "#pause", true);
      for (let i = 0; i < 4; ++i) {
        await page.keyboard.press("Space");
        assert.equal(await page.evaluate(() => window.korvel.run.paused), i % 2 === 0, `Space ${i + 1} on Pause`);
        assert.equal(await active(page), "pause", `the focus left Pause at Space ${i + 1}`);
      }
      await stillRunning(page, "Space on Pause");
      // Ctrl+Alt+P on the picture; paused, Tab still leaves it.
      await tabTo(page, "#screen");
      await page.keyboard.press("Control+Alt+KeyP");
      await page.waitForFunction(() => window.korvel.run.held !== null);
      await page.keyboard.press("Tab");
      assert.notEqual(await active(page), "screen", "paused, the picture kept the focus");
      await tabTo(page, "#screen", true);
      await page.keyboard.press("Control+Alt+KeyP");
      await stillRunning(page, "Ctrl+Alt+P");

      // The inspector, its colours by the arrow keys.
      await tabTo(page, ".inspector-toggle", true);
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.querySelector(".inspector-planes canvas"));
      await tabTo(page, ".inspector-dac");
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowDown");
      assert.match(await page.$eval(".inspector-dac-value", (e) => e.textContent), /^colour 17 /);
      await stillRunning(page, "the inspector's keys");

      // A setting, and a start with it.
      await tabTo(page, "#clock");
      await page.keyboard.type("12:00:00.00");
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => new URL(location.href).searchParams.get("clock") === "12:00:00.00");
      await framesGoOn(page);
      assert.equal(await active(page), "screen");
      await pictureInView(page, "after the form's start");
      // Restart from its button keeps the focus there.
      await tabTo(page, "#restart", true);
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => window.korvel.run.frame > 0 && window.korvel.run.frame < 30);
      assert.equal(await active(page), "restart");
      await stillRunning(page, "Restart");
      // The keys are the program's once the picture has them again.
      await tabTo(page, "#screen");
      await page.keyboard.press("KeyA");
      await page.waitForSelector("body[data-ended]", { timeout: 30000 });
      assert.equal(await exitStatus(page), 0);
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }
});

describe("a keyboard alone, back to the gallery", () => {
  for (const [way, leave] of [
    [
      "the bar's Gallery",
      async (page) => {
        await tabTo(page, "#back", true);
        await page.keyboard.press("Enter");
      },
    ],
    [
      "the end card's Back to the gallery",
      async (page) => {
        await page.keyboard.press("KeyA");
        await page.waitForSelector("body[data-ended]", { timeout: 30000 });
        // The card has the focus on Start again, and Back beside it.
        await page.keyboard.press("Tab");
        assert.equal(await active(page), "end-back");
        await page.keyboard.press("Enter");
      },
    ],
    ["the browser's Back", (page) => page.goBack()],
  ]) {
    test(`${LAPTOP.name}: by ${way}, the focus is on the card of the program it left, and Tab goes on from there`, async () => {
      const page = await visit(LAPTOP, "");
      await tabTo(page, 'a.start[data-demo="bulge"]');
      await page.keyboard.press("Enter");
      await framesGoOn(page);
      await leave(page);
      await page.waitForSelector("#gallery:not([hidden])");
      const focus = () =>
        page.evaluate(() => {
          const e = document.activeElement;
          return {
            on: e.matches("a.start") ? e.dataset.demo : e.id || e.tagName,
            visible: e.matches(":focus-visible"),
          };
        });
      assert.deepEqual(await focus(), { on: "bulge", visible: true }, `the focus after ${way}`);
      await page.keyboard.press("Tab");
      assert.deepEqual(await focus(), { on: "modes", visible: true }, `Tab after ${way}`);
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }
});

// The player fullscreen or not, as `key` made it, and its button saying so:
// the button hears of it from the browser's fullscreenchange, which comes a
// moment after the change itself.
async function fullscreenIs(page, on, key) {
  await page.waitForFunction((on) => !!document.fullscreenElement === on, on);
  const said = (on) => document.getElementById("fullscreen").getAttribute("aria-pressed") === String(on);
  await page.waitForFunction(said, on, { timeout: 2000 }).catch(() => {});
  const pressed = await page.getAttribute("#fullscreen", "aria-pressed");
  assert.equal(pressed, String(on), `${key}: fullscreen is ${on ? "on" : "off"}, the button says ${pressed}`);
  await pictureInView(page, key);
}

describe("a keyboard alone, fullscreen and the recordings", () => {
  for (const visitor of [LAPTOP, DESKTOP]) {
    test(`${visitor.name}: fullscreen and back by F, Enter and Alt+Enter, the button saying which; a screenshot and a GIF by their chords`, async () => {
      const page = await visit(visitor, "?demo=starfield");
      await framesGoOn(page);
      assert.equal(await page.getAttribute("#fullscreen", "aria-pressed"), "false");
      // From the button: F there, and Enter on it to come back.
      await tabTo(page, "#fullscreen", true);
      for (const [key, on] of [
        ["KeyF", true],
        ["Enter", false],
        ["KeyF", true],
        ["KeyF", false],
      ]) {
        await page.keyboard.press(key);
        await fullscreenIs(page, on, `${key} on Fullscreen`);
        assert.equal(await active(page), "fullscreen", `${key} took the focus from Fullscreen`);
      }
      // From the picture: Alt+Enter, and the chords of the recordings.
      await tabTo(page, "#screen");
      await page.keyboard.press("Alt+Enter");
      await fullscreenIs(page, true, "Alt+Enter on the picture");
      const [shot] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Control+Alt+KeyS")]);
      assert.match(shot.suggestedFilename(), /^starfield-frame_\d{6}\.png$/);
      await page.keyboard.press("Control+Alt+KeyG");
      await framesGoOn(page);
      const [gif] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Control+Alt+KeyG")]);
      assert.equal(gif.suggestedFilename(), "starfield.gif");
      await page.keyboard.press("Alt+Enter");
      await fullscreenIs(page, false, "Alt+Enter again");
      assert.equal(await active(page), "screen");
      await stillRunning(page, "fullscreen, the screenshot and the GIF");
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }
});

describe("the form's scripted input", () => {
  test("a bad one is refused before the start; a good one is what the program is given", async () => {
    const page = await visit(LAPTOP, "?demo=starfield&clock=12:00:00.00");
    await framesGoOn(page);
    const field = page.getByLabel("scripted input");
    await field.fill("5:key 39; 6:kee B9");
    await page.click("#settings button[type=submit]");
    await page.waitForSelector('body[data-ended="2"]');
    const refused = await page.evaluate(() => ({
      error: document.getElementById("settings-error").textContent,
      frame: window.korvel.run.frame,
      focus: document.activeElement.id,
    }));
    assert.match(refused.error, /^korvel: KORVEL_INPUT event 2: "6:kee B9" is not valid/);
    assert.equal(refused.frame, 0, "the program was started");
    assert.equal(refused.focus, "script");

    const good = "40:key 39; 42:key B9";
    await field.fill(good);
    await page.click("#settings button[type=submit]");
    await page.waitForSelector("body[data-ended]", { timeout: 30000 });
    const run = await page.evaluate(() => ({ ...window.korvel.run, last: window.shown.last }));
    assert.equal(run.exitStatus, 0);
    assert.equal(run.last, nativeLastFrame("starfield", { KORVEL_CLOCK: "12:00:00.00", KORVEL_INPUT: good }));
    assert.deepEqual(page.errors, []);
    await page.done();
  });
});

describe("a phone", () => {
  // Held on its side, a phone's screen is less tall than a picture its width.
  for (const [width, height] of [
    [640, 360],
    [568, 320],
  ]) {
    test(`${width} x ${height}, on its side: the picture whole on the screen under the bar, fullscreen too, and nothing beside it`, async () => {
      const page = await visit({ ...PHONE, viewport: { width, height } }, "?demo=starfield");
      await framesGoOn(page);
      const picture = await pictureInView(page, `${width} x ${height}`);
      const bar = await boxOf(page, "#controls");
      assert.ok(
        picture.top >= bar.bottom - 0.5,
        `the picture at ${picture.top} is under the bar, ending at ${bar.bottom}`,
      );
      const wide = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(wide <= width, `the page is ${wide} px wide on a ${width} px screen`);
      // Fullscreen, the bar wraps as it does in the page.
      await page.tap("#fullscreen");
      await page.waitForFunction(() => document.fullscreenElement);
      const whole = await pictureInView(page, `${width} x ${height} fullscreen`);
      const barThere = await boxOf(page, "#controls");
      assert.ok(
        whole.top >= barThere.bottom - 0.5,
        `fullscreen, the picture at ${whole.top} is under the bar, ending at ${barThere.bottom}`,
      );
      await page.tap("#fullscreen");
      await page.waitForFunction(() => !document.fullscreenElement);
      await page.tap("#pause");
      await page.waitForFunction(() => window.korvel.run.held !== null);
      await page.tap("#pause");
      await stillRunning(page, "Pause and fullscreen on a phone on its side");
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }

  for (const width of [390, 320]) {
    test(`${width} px wide: nothing off the screen, every control by touch, the demo ending only on the picture`, async () => {
      const page = await visit({ ...PHONE, viewport: { width, height: 844 } }, "?demo=starfield");
      await framesGoOn(page);
      const wide = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(wide <= width, `the page is ${wide} px wide on a ${width} px screen`);
      const heading = await boxOf(page, "#player-title");
      assert.ok(heading.width > 0 && heading.height > 0, "the player has no visible heading");
      const controls = await page.$$eval("#controls button, #settings :is(input, select, button)", (all) =>
        all
          .filter((e) => !e.closest("[hidden]"))
          .map((e) => ({ id: e.id || e.textContent, box: e.getBoundingClientRect().toJSON() })),
      );
      for (const { id, box } of controls)
        assert.ok(box.left >= 0 && box.right <= width, `${id} lies at ${box.left}..${box.right}`);

      const tap = (selector) => page.tap(selector);
      await tap("#pause");
      await page.waitForFunction(() => window.korvel.run.held !== null);
      await tap("#pause");
      await stillRunning(page, "Pause");
      await tap(".inspector-toggle");
      await page.waitForFunction(() => document.querySelector(".inspector-planes canvas"));
      await tap(".inspector-toggle");
      for (const [id, name] of [
        ["#shot", /^starfield-frame_\d{6}\.png$/],
        ["#input", /^starfield-input\.txt$/],
      ]) {
        const [download] = await Promise.all([page.waitForEvent("download"), tap(id)]);
        assert.match(download.suggestedFilename(), name);
      }
      await tap("#gif");
      assert.equal(await page.getAttribute("#gif", "aria-pressed"), "true");
      await framesGoOn(page);
      const [gif] = await Promise.all([page.waitForEvent("download"), tap("#gif")]);
      assert.equal(gif.suggestedFilename(), "starfield.gif");
      await tap("#fullscreen");
      await page.waitForFunction(() => document.fullscreenElement);
      await tap("#fullscreen");
      await page.waitForFunction(() => !document.fullscreenElement);
      await tap("#clock");
      await page.keyboard.type("08:00:00.00");
      await tap("#fpu");
      await stillRunning(page, "a touch on the controls");
      await tap("#settings button[type=submit]");
      await page.waitForFunction(() => new URL(location.href).searchParams.get("fpu") === "0");
      await framesGoOn(page);
      await pictureInView(page, "after the form's start");
      await tap("#restart");
      await framesGoOn(page);
      await stillRunning(page, "Restart");
      // A touch on the picture is the mouse, and the demo ends on it.
      const picture = await boxOf(page, "#picture");
      await page.touchscreen.tap(picture.x + picture.width / 2, picture.y + picture.height / 2);
      await page.waitForSelector("body[data-ended]", { timeout: 30000 });
      assert.equal(await exitStatus(page), 0);
      await tap("#end-back");
      await page.waitForSelector("#gallery:not([hidden])");
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }
});

describe("a demo does not end by accident", () => {
  test("1920x1080: the pointer where the picture opens, its nudge, a sweep from the bar onto the picture", async () => {
    const page = await visit(DESKTOP, "");
    await page.evaluate(() =>
      addEventListener("click", (e) => (window.clickedAt = { x: e.clientX, y: e.clientY }), { capture: true }),
    );
    // The pointer stays where "Start Bulge" was, which the picture covers.
    await page.click('a.start[data-demo="bulge"]');
    await framesGoOn(page);
    const start = await boxOf(page, 'a.start[data-demo="bulge"]');
    const picture = await boxOf(page, "#picture");
    // Where the link was (page.click clicked its middle), and the picture there.
    const { x, y } = await page.evaluate(() => window.clickedAt);
    assert.ok(
      x > picture.left && x < picture.right && y > picture.top && y < picture.bottom,
      `the pointer at (${x}, ${y}) is not over the picture ${JSON.stringify(picture)}`,
    );
    assert.equal(start.width, 0, "the gallery is still there");
    for (const [dx, dy] of [
      [3, 0],
      [0, 3],
      [-3, -3],
    ])
      await page.mouse.move(x + dx, y + dy);
    await stillRunning(page, "a 3-pixel nudge of the pointer the picture opened under");
    // Off the picture onto the bar, and back onto the picture.
    const bar = await boxOf(page, "#pause");
    await page.mouse.move(bar.x + 5, bar.y + 5, { steps: 5 });
    await page.mouse.move(picture.x + picture.width / 2, picture.y + picture.height / 2, { steps: 10 });
    await stillRunning(page, "the pointer moved from the bar onto the picture");
    // Once it has been on the picture a moment, it is the program's mouse.
    await page.waitForTimeout(700);
    await page.mouse.move(picture.x + picture.width / 2 + 30, picture.y + picture.height / 2 + 20, { steps: 3 });
    await page.waitForSelector("body[data-ended]", { timeout: 30000 });
    assert.equal(await exitStatus(page), 0);
    assert.deepEqual(page.errors, []);
    await page.done();
  });

  for (const visitor of [LAPTOP, DESKTOP]) {
    test(`${visitor.name}: Alt+Enter on the picture and a double click on it are fullscreen, and nothing more`, async () => {
      const page = await visit(visitor, "?demo=starfield");
      await framesGoOn(page);
      assert.equal(await active(page), "screen");
      await page.keyboard.press("Alt+Enter");
      await page.waitForFunction(() => document.fullscreenElement);
      await page.waitForTimeout(800);
      await stillRunning(page, "Alt+Enter");
      await page.keyboard.press("Alt+Enter");
      await page.waitForFunction(() => !document.fullscreenElement);
      // Alt held a while before its Enter.
      await page.keyboard.down("Alt");
      await page.waitForTimeout(300);
      await page.keyboard.press("Enter");
      await page.keyboard.up("Alt");
      await page.waitForFunction(() => document.fullscreenElement);
      await page.keyboard.press("Alt+Enter");
      await page.waitForFunction(() => !document.fullscreenElement);
      await stillRunning(page, "a slow Alt+Enter");
      const picture = await boxOf(page, "#picture");
      await page.mouse.dblclick(picture.x + picture.width / 2, picture.y + picture.height / 2);
      await page.waitForFunction(() => document.fullscreenElement);
      await page.waitForTimeout(800);
      await stillRunning(page, "a double click");
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }

  test("the click that gives the picture the keys is the page's; a click on a picture that has them is the program's", async () => {
    const page = await visit(LAPTOP, "?demo=starfield");
    await framesGoOn(page);
    await page.focus("#restart");
    const picture = await boxOf(page, "#picture");
    await page.mouse.click(picture.x + 30, picture.y + 30);
    assert.equal(await active(page), "screen");
    await page.waitForTimeout(800);
    await stillRunning(page, "the click that gave the picture the keys");
    // A double click that starts by giving the picture the keys is fullscreen.
    await page.focus("#restart");
    await page.mouse.dblclick(picture.x + 30, picture.y + 30);
    await page.waitForFunction(() => document.fullscreenElement);
    await page.waitForTimeout(800);
    await stillRunning(page, "a double click on a picture without the keys");
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !document.fullscreenElement);
    await page.waitForTimeout(500);
    await page.mouse.click(picture.x + 30, picture.y + 30);
    await page.waitForSelector("body[data-ended]", { timeout: 30000 });
    assert.equal(await exitStatus(page), 0);
    await page.done();
  });
});

describe("loading", () => {
  for (const visitor of VISITORS) {
    test(`${visitor.name}: the picture says how much has come; the controls that need a frame wait for one`, async () => {
      const { name, ...device } = visitor;
      const context = await browser.newContext(device);
      const page = await context.newPage();
      let release;
      const held = new Promise((r) => (release = r));
      await page.route("**/starfield.wasm", async (route) => {
        const response = await route.fetch();
        await held;
        await route.fulfill({ response });
      });
      await page.goto(base + "?demo=starfield");
      await page.waitForSelector("#loading:not([hidden])");
      const during = await page.evaluate(() => ({
        title: document.getElementById("loading-title").textContent,
        detail: document.getElementById("loading-detail").textContent,
        inside: document.getElementById("screen").contains(document.getElementById("loading")),
        disabled: ["pause", "shot", "gif", "input"].filter((id) => document.getElementById(id).disabled),
      }));
      release();
      await page.waitForFunction(() => window.korvel.run.frame > 0);
      await page.waitForFunction(() => !document.getElementById("shot").disabled);
      const later = await page.evaluate(() => ({
        loading: document.getElementById("loading").hidden,
        enabled: ["pause", "shot", "gif", "input"].filter((id) => !document.getElementById(id).disabled),
      }));
      await context.close();
      assert.equal(during.title, "Loading Starfield…");
      assert.match(during.detail, /starfield\.wasm \d+ KiB.*starfield\.data \d+ KiB/);
      assert.ok(during.inside);
      assert.deepEqual(during.disabled, ["pause", "shot", "gif", "input"]);
      assert.deepEqual(later, { loading: true, enabled: ["pause", "shot", "gif", "input"] });
    });
  }
});

// Each rule's violations, named with the elements they were found on.
async function axeViolations(page) {
  await page.addScriptTag({ path: axePath });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
  });
  return violations;
}

describe("axe finds no violation", () => {
  for (const visitor of VISITORS) {
    test(`${visitor.name}: the gallery, the player, the inspector`, async () => {
      const page = await visit(visitor, "");
      await page.waitForFunction(() => Array.from(document.images).every((i) => i.complete));
      const gallery = await axeViolations(page);
      await page.click('a.start[data-demo="starfield"]');
      await framesGoOn(page);
      const player = await axeViolations(page);
      await page.click(".inspector-toggle");
      // The panel shows what is in view: the log, once it is.
      await page.locator(".inspector-log").scrollIntoViewIfNeeded();
      await page.waitForFunction(() => document.querySelector(".inspector-log li"));
      const inspector = await axeViolations(page);
      await page.done();
      assert.deepEqual({ gallery, player, inspector }, { gallery: [], player: [], inspector: [] });
    });
  }
});

describe("the documents read on a phone", () => {
  for (const doc of ["README.md", "reference.md"]) {
    test(`${SMALL_PHONE.name}: ${doc} is no wider than the screen`, async () => {
      const page = await visit(SMALL_PHONE, `?doc=${doc}`);
      await page.waitForSelector(".document-body h1");
      const wide = await page.evaluate(() => ({ page: document.documentElement.scrollWidth, window: innerWidth }));
      await page.done();
      assert.deepEqual(wide, { page: 320, window: 320 });
    });
  }
});

describe("axe finds no violation in the documents read in the page", () => {
  for (const doc of ["README.md", "reference.md"]) {
    test(`${LAPTOP.name}: ${doc}`, async () => {
      const page = await visit(LAPTOP, `?doc=${doc}`);
      await page.waitForSelector(".document-body h1");
      const violations = await axeViolations(page);
      await page.done();
      assert.deepEqual(violations, []);
    });
  }
});

describe("the inspector, for a VGA programmer", () => {
  test("390x844 phone: a tap on a colour of the DAC's grid chooses it, as the pointer over it does", async () => {
    const page = await visit(PHONE, "?demo=starfield&inspect=1");
    await page.waitForFunction(() => document.querySelector(".inspector-dac-value")?.textContent);
    const dac = page.locator(".inspector-dac");
    await dac.scrollIntoViewIfNeeded();
    const { width } = await boxOf(page, ".inspector-dac");
    const cell = width / 16;
    for (const [column, row, said] of [
      [5, 3, /^colour 53 \(35\): /],
      [15, 15, /^colour 255 \(FF\): /],
      [0, 1, /^colour 16 \(10\): /],
    ]) {
      await dac.tap({ position: { x: (column + 0.5) * cell, y: (row + 0.5) * cell } });
      assert.match(await page.textContent(".inspector-dac-value"), said, `the tap on column ${column}, row ${row}`);
    }
    await stillRunning(page, "the taps on the DAC");
    assert.deepEqual(page.errors, []);
    await page.done();
  });

  test("mode 8: the library's four pages, the registers' fields, what changed", async () => {
    const page = await visit(DESKTOP, "?demo=modes&args=8&inspect=1");
    await page.waitForFunction(() => document.querySelector(".inspector-pages")?.textContent.includes("library"));
    await page.evaluate(() => window.korvelInspector.refresh());
    const shown = await page.evaluate(() => ({
      pages: document.querySelector(".inspector-pages").textContent,
      label: Array.from(document.querySelectorAll("#choice option"), (o) => o.textContent).at(-1),
      memoryMode: document.evaluate("//tr[th='memory_mode']/td[@class='inspector-fields']", document, null, 9)
        .singleNodeValue?.textContent,
      overflow: document.evaluate("//tr[th='overflow']/td[@class='inspector-fields']", document, null, 9)
        .singleNodeValue?.textContent,
    }));
    assert.match(
      shown.pages,
      /^4 pages of 4480 bytes a plane \(the library's, 256 × 70\): page 0 at 0, page 1 at 4480, page 2 at 8960, page 3 at 13440; displayed: 0/,
    );
    assert.equal(shown.label, "8: 256 × 60 of its 70 rows");
    // Mode X: the planes unchained, addressed one after the other.
    assert.equal(shown.memoryMode, "extended_memory on, odd_even_off on, chain4 off");
    // The overflow register of mode 8's record, 3E.
    assert.equal(
      shown.overflow,
      "vertical_total_bit8 off, vertical_display_end_bit8 on, vertical_retrace_start_bit8 on, " +
        "start_vertical_blanking_bit8 on, line_compare_bit8 on, vertical_total_bit9 on, " +
        "vertical_display_end_bit9 off, vertical_retrace_start_bit9 off",
    );

    // A change of a register from one refresh to the next is marked.
    const marked = await page.evaluate(() => {
      const inspector = window.korvelInspector;
      const before = inspector.last;
      inspector.previous = null;
      const copy = JSON.parse(before.json);
      copy.sequencer.registers.map_mask ^= 0x0f;
      inspector.previous = { ...before, data: copy };
      inspector.renderRegisters(before.data);
      return Array.from(document.querySelectorAll(".inspector-changed th"), (th) => th.textContent);
    });
    assert.deepEqual(marked, ["map_mask"]);
    assert.deepEqual(page.errors, []);
    await page.done();
  });

  test("its snapshot saved as the files KORVEL_INSPECT writes; each logged write at the line and time the port trace has", async () => {
    const frame = 50;
    const settings = { clock: "12:00:00.00", input: "120:key 39; 122:key B9" };
    const dir = mkdtempSync(join(tmpdir(), "korvel-visitor-"));
    try {
      const native = spawnSync(join(nativeDir, "starfield"), [], {
        cwd: nativeDir,
        encoding: "latin1",
        timeout: 60000,
        env: {
          ...process.env,
          KORVEL_DISPLAY: "headless",
          KORVEL_CLOCK: settings.clock,
          KORVEL_INPUT: settings.input,
          KORVEL_INSPECT: dir,
          KORVEL_CAPTURE_FRAMES: String(frame),
          KORVEL_TRACE: join(dir, "trace.txt"),
        },
      });
      assert.equal(native.status, 0, native.stderr);
      // The line of the trace's writes at each moment: { time_us: line }.
      const traced = new Map();
      for (const entry of readFileSync(join(dir, "trace.txt"), "latin1").split("\n")) {
        const [, line, time, access] = entry.split(" ");
        if (access === "out8" || access === "out16") traced.set(time, Number(line));
      }
      const page = await visit(LAPTOP, "?" + new URLSearchParams({ demo: "starfield", ...settings, inspect: "1" }));
      // The snapshot is taken as the frame is shown, asked for at a frame
      // long before, once the program runs.
      await page.evaluate(
        (frame) =>
          new Promise((resolve) =>
            addEventListener(
              "korvel-frame",
              async () => {
                await window.korvelInspector.refresh({ frame });
                window.korvel.screen.paused = true; // the program stands still: nothing changes the snapshot
                resolve();
              },
              { once: true },
            ),
          ),
        frame,
      );
      await page.waitForFunction((frame) => window.korvelInspector.last?.data.frame === frame, frame);
      const [download] = await Promise.all([page.waitForEvent("download"), page.click(".inspector-export")]);
      assert.equal(download.suggestedFilename(), `starfield-frame_0000${frame}-inspect.zip`);
      const files = unzip(readFileSync(await download.path()));
      const log = await page.$$eval(".inspector-log li", (all) => all.map((li) => li.textContent));
      const writes = await page.evaluate(() => window.korvelInspector.last.data.port_writes.log);
      await page.done();
      assert.equal(log.length, writes.length);
      assert.ok(log.length > 0, "no write logged");
      for (const [i, w] of writes.entries()) {
        const line = traced.get((w.time_ps / 1e6).toFixed(3));
        assert.notEqual(line, undefined, `write ${i} (${JSON.stringify(w)}) is not in the trace`);
        const [, shownLine] = log[i].match(/^\d+\.\d{3} µs, line (\d+): /) || [];
        assert.equal(Number(shownLine), line, `write ${i}: "${log[i]}", the trace says line ${line}`);
      }
      const name = `frame_0000${frame}`;
      assert.deepEqual(Object.keys(files).sort(), [
        `${name}.json`,
        ...[0, 1, 2, 3].map((p) => `${name}_plane${p}.png`),
      ]);
      assert.equal(files[`${name}.json`].toString("latin1"), readFileSync(join(dir, `${name}.json`), "latin1"));
      for (let p = 0; p < 4; ++p) {
        const mine = decodeIndexedPng(files[`${name}_plane${p}.png`]);
        const theirs = readIndexedPng(join(dir, `${name}_plane${p}.png`));
        assert.deepEqual([mine.width, mine.height], [theirs.width, theirs.height]);
        assert.ok(mine.indexes.equals(theirs.indexes), `plane ${p} differs`);
        assert.ok(mine.rgb.equals(theirs.rgb), `plane ${p}'s colours differ`);
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

// The files of a ZIP archive of stored files, by name.
function unzip(bytes) {
  const files = {};
  for (let at = 0; bytes.readUInt32LE(at) === 0x04034b50;) {
    const size = bytes.readUInt32LE(at + 18),
      nameLength = bytes.readUInt16LE(at + 26),
      extra = bytes.readUInt16LE(at + 28);
    const name = bytes.subarray(at + 30, at + 30 + nameLength).toString();
    files[name] = bytes.subarray(at + 30 + nameLength + extra, at + 30 + nameLength + extra + size);
    at += 30 + nameLength + extra + size;
  }
  return files;
}

// The body of a PNG file's chunk of that type, or null.
function pngChunk(bytes, type) {
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(at),
      name = bytes.subarray(at + 4, at + 8).toString("latin1");
    if (name === type) return bytes.subarray(at + 8, at + 8 + length);
    at += 12 + length;
  }
  return null;
}

describe("the smaller things", () => {
  test("a screenshot of a standing 320 x 200 picture: the frame it was taken at, the capture's pixels and aspect", async () => {
    const page = await visit(LAPTOP, "?demo=modes&args=0");
    await page.waitForFunction(() => window.shown.last >= 40);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#shot")]);
    const name = download.suggestedFilename();
    const shot = readFileSync(await download.path());
    await page.done();
    const frame = Number((name.match(/^modes-frame_(\d{6})\.png$/) || [])[1]);
    assert.ok(frame >= 40, `${name}: the standing picture is named after frame ${frame}`);
    const dir = mkdtempSync(join(tmpdir(), "korvel-visitor-"));
    try {
      const native = spawnSync(join(nativeDir, "modes"), ["0"], {
        cwd: nativeDir,
        encoding: "latin1",
        timeout: 60000,
        env: {
          ...process.env,
          KORVEL_DISPLAY: "headless",
          KORVEL_FRAMES: "3",
          KORVEL_CAPTURE: dir,
          KORVEL_CAPTURE_FRAMES: "2",
        },
      });
      assert.equal(native.status, 0, native.stderr);
      const capture = readFileSync(join(dir, "frame_000002.png"));
      assert.ok(
        decodeIndexedPng(shot).rgb.equals(decodeIndexedPng(capture).rgb),
        "the screenshot differs from the capture",
      );
      assert.ok(pngChunk(shot, "pHYs"), "the screenshot has no pHYs chunk");
      assert.deepEqual(pngChunk(shot, "pHYs"), pngChunk(capture, "pHYs"));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test("Ctrl+Alt+G shows on the GIF button; a mode change saves the GIF as it stood; after the end nothing is a frame", async () => {
    const page = await visit(LAPTOP, "?demo=modes&input=" + encodeURIComponent("60:key 39; 61:key B9"));
    await page.waitForFunction(() => window.shown.last >= 5);
    await page.keyboard.press("Control+Alt+KeyG");
    const button = await page.evaluate(() => ({
      pressed: document.getElementById("gif").getAttribute("aria-pressed"),
      text: document.getElementById("gif").textContent,
    }));
    assert.deepEqual(button, { pressed: "true", text: "Stop GIF" });
    // The key at frame 60 shows mode 1, 320 x 240: the GIF of mode 0 is saved.
    const download = await page.waitForEvent("download", { timeout: 30000 });
    const gif = decodeGif(readFileSync(await download.path()));
    assert.deepEqual([gif.width, gif.height], [320, 200]);
    assert.match(await page.textContent("#status"), /^The GIF was saved as it stood: the picture changed to 320 × 240/);
    assert.equal(await page.getAttribute("#gif", "aria-pressed"), "false");
    await page.focus("#screen");
    await page.keyboard.press("Escape");
    await page.waitForSelector("body[data-ended]", { timeout: 30000 });
    const after = await page.evaluate(() => ({
      shot: document.getElementById("shot").disabled,
      gif: document.getElementById("gif").disabled,
      end: document.getElementById("end-title").textContent,
    }));
    const refused = await page.evaluate(() =>
      window.korvelRecording.takeScreenshot().then(
        () => "taken",
        (e) => e.message,
      ),
    );
    assert.deepEqual(after, { shot: true, gif: true, end: "The modes has finished." });
    assert.equal(refused, "no frame is on show");
    assert.deepEqual(page.errors, []);
    await page.done();
  });

  test("after the end, a chord that would save a picture says there is none, and no GIF starts recording", async () => {
    const page = await visit(LAPTOP, "?demo=modes");
    await page.waitForFunction(() => window.shown.last >= 5);
    await page.focus("#screen");
    await page.keyboard.press("Escape");
    await page.waitForSelector("body[data-ended]");
    const downloads = [];
    page.on("download", (d) => downloads.push(d.suggestedFilename()));
    for (const chord of ["Control+Alt+KeyS", "Control+Alt+KeyG", "Control+Alt+KeyG"]) {
      await page.evaluate(() => (document.getElementById("status").textContent = ""));
      await page.keyboard.press(chord);
      await page
        .waitForFunction(() => document.getElementById("status").textContent, null, { timeout: 2000 })
        .catch(() => {});
      const after = await page.evaluate(() => ({
        status: document.getElementById("status").textContent,
        gif: document.getElementById("gif").textContent,
        pressed: document.getElementById("gif").getAttribute("aria-pressed"),
      }));
      assert.deepEqual(
        after,
        { status: "Nothing was saved: no frame is on show.", gif: "GIF", pressed: "false" },
        `${chord} after the end`,
      );
    }
    assert.deepEqual(downloads, []);
    assert.deepEqual(page.errors, []);
    await page.done();
  });

  test("the gallery: a start in words, and a missing program said above the cards", async () => {
    const page = await visit(LAPTOP, "?demo=nosuch");
    const said = await boxOf(page, "#gallery-message");
    const cards = await boxOf(page, "#programs");
    const starts = await page.$$eval("a.start", (all) => all.map((a) => a.textContent));
    await page.done();
    assert.ok(
      said.height > 0 && said.bottom <= cards.top,
      `the message at ${said.top}..${said.bottom}, the cards from ${cards.top}`,
    );
    assert.deepEqual(starts, ["Start Starfield", "Start Bulge", "Start the modes"]);
  });

  test("the gallery's README link opens the README read in the page, at its section", async () => {
    const page = await visit(LAPTOP, "");
    await page.click('#documents a:has-text("README")');
    await page.waitForSelector("#your-own-program");
    const shown = await page.evaluate(() => ({
      query: location.search + location.hash,
      heading: document.getElementById("your-own-program").tagName,
      top: document.getElementById("your-own-program").getBoundingClientRect().top,
      // The words outside the code blocks.
      text: Array.from(document.querySelectorAll(".document-body > :not(pre)"), (e) => e.textContent).join("\n"),
      code: document.querySelectorAll(".document-body pre code").length,
      tables: document.querySelectorAll(".document-body table").length,
    }));
    await page.done();
    assert.equal(shown.query, "?doc=README.md#your-own-program");
    assert.equal(shown.heading, "H2");
    // Scrolled to, the heading may stand a fraction of a pixel above the top.
    assert.ok(shown.top > -1 && shown.top < 100, `the section's heading is at ${shown.top}`);
    assert.doesNotMatch(shown.text, /^#+ |```|\]\(|\*\*/m, "Markdown shows as it is");
    assert.ok(shown.code > 5 && shown.tables > 3);
  });

  test("with fewer motions asked for, a program the address opens waits to be started", async () => {
    const page = await visit(LAPTOP, "?demo=starfield", { reducedMotion: "reduce" });
    await page.waitForSelector("#waiting:not([hidden])");
    await page.waitForTimeout(500);
    assert.equal(await lastFrame(page), 0, "it started by itself");
    assert.equal(await active(page), "go");
    await page.keyboard.press("Enter");
    await framesGoOn(page);
    assert.equal(await active(page), "screen");
    await page.done();
  });

  test("a usage error: the end card says where the words are", async () => {
    const page = await visit(LAPTOP, "?demo=modes&args=9");
    await page.waitForSelector("body[data-ended]", { timeout: 30000 });
    const said = await page.evaluate(() => ({
      detail: document.getElementById("end-detail").textContent,
      messages: document.getElementById("messages").textContent,
    }));
    await page.done();
    assert.match(said.messages, /^modes: bad argument "9"; usage: modes /);
    assert.equal(said.detail, "What it said is below the picture.");
  });
});
