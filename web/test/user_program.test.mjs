// A program built outside korvel's tree against the installed browser build
// (web/test/user_program, built by scripts/web-user-test): its page, made by
// korvel_web_page, lists it, starts it and shows what it draws, with the
// trig.dat it asked for packed beside it.
//
//   KORVEL_USER_WEB_DIR  the folder the program and its page were built in
//   KORVEL_CHROMIUM      the browser; else `chromium` on PATH
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { serve } from "../serve.mjs";
import { launchBrowser } from "./browser.mjs";

const webDir = process.env.KORVEL_USER_WEB_DIR;

let server, browser, base;

before(async () => {
  assert.ok(webDir, "set KORVEL_USER_WEB_DIR to the built program's folder");
  server = await serve(webDir);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The page at `query`, keeping the middle row of the canvas at frame 10 as
// [r, g, b] per canvas pixel.
async function openPage(query) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript(() => {
    window.shown = { last: 0, row: null };
    window.addEventListener("korvel-frame", (e) => {
      window.shown.last = e.detail.number;
      if (e.detail.number !== 10) return;
      const canvas = document.getElementById("picture");
      const rgba = canvas.getContext("2d").getImageData(0, canvas.height >> 1, canvas.width, 1).data;
      const row = [];
      for (let at = 0; at < rgba.length; at += 4) row.push([rgba[at], rgba[at + 1], rgba[at + 2]]);
      window.shown.row = row;
    });
  });
  await page.goto(base + (query ? "?" + new URLSearchParams(query) : ""));
  page.errors = errors;
  return page;
}

// hello fills the screen with one colour and puts squares on a ring of
// radius 80 about the centre of its 320-pixel-wide mode, their places from
// the sine and cosine tables: on the middle row, at 80 and 240 of 320.
for (const settings of [{}, { fpu: "0" }]) {
  test(`the page starts its one program and shows the ring (${new URLSearchParams(settings).toString() || "default settings"})`, async () => {
    const page = await openPage(settings);
    await page.waitForFunction(() => window.shown.row, null, { timeout: 30000 });
    const row = await page.evaluate(() => window.shown.row);
    const links = await page.$$eval("nav a", (as) => as.map((a) => [a.textContent, a.getAttribute("href")]));
    await page.keyboard.press("Space");
    await page.waitForSelector("body[data-ended]", { timeout: 30000 });
    const run = await page.evaluate(() => window.korvel.run);
    await page.close();

    assert.deepEqual(page.errors, []);
    assert.deepEqual(links, [["hello", "?" + new URLSearchParams({ ...settings, demo: "hello" })]]);
    assert.equal(run.demo, "hello");
    assert.equal(run.exitStatus, 0);
    assert.deepEqual(run.messages, []);

    const same = (a, b) => a.every((v, i) => v === b[i]);
    const background = row[row.length >> 1];
    assert.ok(background.some((v) => v > 0), "the screen is black");
    const at = (x) => row[Math.floor(((x + 0.5) * row.length) / 320)];
    for (const x of [80, 240]) assert.ok(!same(at(x), background), `no square on the ring at x = ${x}`);
    // Away from the ring the row is the background: the squares are where
    // the tables put them, not anywhere.
    for (const x of [20, 120, 160, 200, 300]) assert.ok(same(at(x), background), `x = ${x} is not the background`);
  });
}
