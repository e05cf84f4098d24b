// The inspector panel in headless Chromium: its snapshot of a frame is the
// native KORVEL_INSPECT snapshot of the same frame, text for text and plane
// for plane, and the panel shows it.
//
//   KORVEL_WEB_DIR, KORVEL_NATIVE_BIN_DIR, KORVEL_CHROMIUM as for page.test.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { closeSite, openSite } from "./browser.mjs";
import { readIndexedPng } from "./png.mjs";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.KORVEL_WEB_DIR || join(source, "build-web/bin");
const nativeDir = process.env.KORVEL_NATIVE_BIN_DIR || join(source, "build/bin");

let site, browser, base;

before(async () => {
  site = await openSite(webDir);
  ({ browser, base } = site);
});

after(() => closeSite(site));

const cases = [
  { demo: "starfield", frame: 90, clock: "12:00:00.00", input: "120:key 39; 122:key B9" },
  { demo: "bulge", frame: 60, clock: "08:30:15.25", input: "100:key 39; 102:key B9" },
];

for (const c of cases) {
  test(`${c.demo}: the page's snapshot of frame ${c.frame} is the native one`, async () => {
    const dir = mkdtempSync(join(tmpdir(), "korvel-inspect-"));
    try {
      const native = spawnSync(join(nativeDir, c.demo), [], {
        cwd: nativeDir,
        env: {
          ...process.env,
          KORVEL_DISPLAY: "headless",
          KORVEL_CLOCK: c.clock,
          KORVEL_INPUT: c.input,
          KORVEL_INSPECT: dir,
          KORVEL_CAPTURE_FRAMES: String(c.frame),
        },
        encoding: "latin1",
        timeout: 60000,
      });
      assert.equal(native.status, 0, native.stderr);
      const name = `frame_${String(c.frame).padStart(6, "0")}`;
      const nativeJson = readFileSync(join(dir, `${name}.json`), "latin1");

      const page = await browser.newPage({ viewport: { width: 1100, height: 872 } });
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      // The panel is open from the start; the snapshot is taken as the frame
      // is shown, at its retrace start, where the native one is: asked for
      // at the first frame, long before that one.
      await page.addInitScript((frame) => {
        window.taken = null;
        let asked = false;
        window.addEventListener("korvel-frame", async () => {
          if (asked) return;
          asked = true;
          const snap = await window.korvelInspector.snapshot({ frame });
          let planes = "";
          for (let i = 0; i < snap.planes.length; i += 8192)
            planes += String.fromCharCode(...snap.planes.subarray(i, i + 8192));
          window.taken = { json: snap.json, planes: btoa(planes) };
        });
      }, c.frame);
      await page.goto(base + "?" + new URLSearchParams({ demo: c.demo, clock: c.clock, input: c.input, inspect: "1" }));
      await page.waitForFunction(() => window.taken, null, { timeout: 30000 });
      const taken = await page.evaluate(() => window.taken);
      // The panel, refreshed, shows a frame and the port writes of one.
      await page.evaluate(() => window.korvelInspector.refresh());
      const shown = await page.evaluate(() => ({
        open: !document.querySelector(".korvel-inspector").hidden,
        planes: document.querySelectorAll(".inspector-planes canvas").length,
        facts: document.querySelector(".inspector-facts").textContent,
        groups: document.querySelectorAll(".korvel-inspector table.inspector-table tbody tr").length,
        toggle: document.querySelector(".inspector-toggle")?.getAttribute("aria-expanded"),
      }));
      await page.close();

      assert.deepEqual(errors, []);
      if (taken.json !== nativeJson) {
        let at = 0;
        while (taken.json[at] === nativeJson[at]) ++at;
        assert.fail(
          `the snapshots differ from character ${at}: page …${taken.json.slice(Math.max(0, at - 60), at + 60)}… ` +
            `native …${nativeJson.slice(Math.max(0, at - 60), at + 60)}…`,
        );
      }
      const planes = Buffer.from(taken.planes, "base64");
      assert.equal(planes.length, 4 * 65536);
      const data = JSON.parse(nativeJson);
      for (let p = 0; p < 4; ++p) {
        const png = readIndexedPng(join(dir, `${name}_plane${p}.png`));
        assert.equal(png.width, data.planes.row_bytes);
        const differing = planes.subarray(p * 65536, (p + 1) * 65536).findIndex((v, i) => v !== png.indexes[i]);
        assert.equal(differing, -1, `plane ${p} differs at byte ${differing}`);
      }
      assert.equal(shown.open, true);
      assert.equal(shown.toggle, "true");
      assert.equal(shown.planes, 4);
      assert.match(shown.facts, /frame\d+/);
      assert.ok(shown.groups > 0);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

// Fullscreen shows the picture and the bar, not the panels: the bar offers
// no Inspector button there, whose panel would open out of sight, and going
// fullscreen from that button leaves the focus in the bar, where keys are the
// page's and not the program's.
test("fullscreen offers no Inspector button whose panel cannot be seen", async () => {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    await page.goto(base + "?demo=starfield");
    await page.waitForFunction(() => window.korvel.run.started);
    const toggle = page.locator(".inspector-toggle");
    await toggle.click();
    await page.locator(".korvel-inspector").waitFor({ state: "visible" });
    await toggle.focus();
    await page.keyboard.press("Alt+Enter");
    await page.waitForFunction(() => document.fullscreenElement);
    // A frame for the fullscreen style to apply, and the focus to settle.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const focus = await page.evaluate(() => document.activeElement.closest("#controls") && document.activeElement.id);
    assert.ok(focus !== null, "the focus left the bar as the page went fullscreen");
    if (await toggle.isVisible()) {
      await toggle.click();
      await toggle.click();
      assert.ok(
        await page.locator(".korvel-inspector").isVisible(),
        "fullscreen offers the Inspector button, and its panel opens out of sight",
      );
    }
    assert.equal(await page.evaluate(() => window.korvel.run.exitStatus), null);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
