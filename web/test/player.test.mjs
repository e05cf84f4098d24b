// The page as a visitor meets it, in headless Chromium: the gallery, the
// player's controls, keys that are the page's, the server's compression and
// what the page says when a file is missing.
//
//   KORVEL_WEB_DIR          the built page (build-web/bin)
//   KORVEL_NATIVE_BIN_DIR   the Linux build's programs (build/bin)
//   KORVEL_WEB_SCREENSHOTS  a folder: the README's pictures of the page go there
//   KORVEL_CHROMIUM         the browser; else `chromium` on PATH
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

import { serve } from "../serve.mjs";
import { closeSite, openSite } from "./browser.mjs";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.KORVEL_WEB_DIR || join(source, "build-web/bin");
const nativeDir = process.env.KORVEL_NATIVE_BIN_DIR || join(source, "build/bin");
const VIEWPORT = { width: 1100, height: 872 };

let site, browser, base;

before(async () => {
  site = await openSite(webDir);
  ({ browser, base } = site);
});

after(() => closeSite(site));

// A page at `address` that keeps every frame number it was told of; `init`
// runs in it before its own scripts.
async function openPage(address, options = {}, init = null) {
  const page = await browser.newPage({ viewport: VIEWPORT, ...options });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript(() => {
    window.shown = [];
    window.addEventListener("korvel-frame", (e) => window.shown.push(e.detail.number));
  });
  if (init) await page.addInitScript(init);
  await page.goto(address);
  page.errors = errors;
  return page;
}

const lastFrame = (page) => page.evaluate(() => window.shown.at(-1) || 0);
async function frameReached(page, frame) {
  await page.waitForFunction((n) => (window.shown.at(-1) || 0) >= n, frame, { timeout: 30000 });
}
const ended = (page) => page.waitForSelector("body[data-ended]", { timeout: 30000 });
const run = (page) => page.evaluate(() => ({ ...window.korvel.run }));

describe("the gallery", () => {
  for (const demo of ["starfield", "bulge", "modes"]) {
    test(`${demo}: its still, its words and its start; the player shows its first frame`, async () => {
      const page = await openPage(base);
      const card = await page.$eval(`#programs li[data-demo="${demo}"]`, (li) => ({
        still: li.querySelector("img")?.naturalWidth || 0,
        words: Array.from(li.querySelectorAll("p"), (p) => p.textContent).join(" "),
      }));
      await page.click(`#programs li[data-demo="${demo}"] a.start`);
      await frameReached(page, 1);
      const url = new URL(page.url());
      const view = await page.evaluate(() => ({
        player: !document.getElementById("player").hidden,
        gallery: !document.getElementById("gallery").hidden,
        picture: !document.getElementById("picture").hidden,
        label: document.getElementById("picture").getAttribute("aria-label"),
      }));
      await page.close();
      assert.deepEqual(page.errors, []);
      // The build's still is the native program's own frame: 320 pixels wide.
      assert.equal(card.still, 320);
      assert.ok(card.words.length > 80, card.words);
      assert.equal(url.searchParams.get("demo"), demo);
      assert.deepEqual([view.player, view.gallery, view.picture], [true, false, true]);
      assert.ok(view.label && view.label.length > 20);
    });
  }

  test("an address naming no program shows the gallery and says so", async () => {
    const page = await openPage(base + "?demo=nosuch");
    const said = await page.$eval("#gallery-message", (e) => (e.hidden ? "" : e.textContent));
    await page.close();
    assert.match(said, /no program called .nosuch./);
  });
});

describe("the player's controls", () => {
  test("pause holds the frame and the machine's clock; resume goes on as if nothing happened", async () => {
    // The scripted key press comes at a frame of the machine's: the page's
    // run ends at the frame a native run ends at, pause or no pause.
    const settings = { clock: "12:00:00.00", input: "150:key 39; 152:key B9" };
    const captures = mkdtempSync(join(tmpdir(), "korvel-web-"));
    const native = spawnSync(join(nativeDir, "starfield"), [], {
      cwd: nativeDir,
      encoding: "latin1",
      timeout: 60000,
      env: {
        ...process.env,
        KORVEL_DISPLAY: "headless",
        KORVEL_CLOCK: settings.clock,
        KORVEL_INPUT: settings.input,
        KORVEL_CAPTURE: captures,
      },
    });
    const nativeLast = readdirSync(captures).length;
    rmSync(captures, { recursive: true, force: true });
    assert.equal(native.status, 0, native.stderr);

    const page = await openPage(base + "?" + new URLSearchParams({ demo: "starfield", ...settings }));
    await frameReached(page, 40);
    await page.click("#pause");
    // The program sees the pause at its next wait: a frame may come first.
    await page.waitForFunction(() => window.korvel.run.held !== null);
    const held = await lastFrame(page);
    const heldSaid = await page.evaluate(() => window.korvel.run.held);
    await page.waitForTimeout(1000);
    const stillHeld = await lastFrame(page);
    // A key while paused is nobody's: the program would end on it.
    await page.focus("#screen");
    await page.keyboard.press("Space");
    await page.click("#pause");
    const resumedAt = Date.now();
    await page.waitForTimeout(300);
    const soon = await lastFrame(page);
    const elapsed = Date.now() - resumedAt;
    await ended(page);
    const shown = await page.evaluate(() => window.shown);
    const after = await run(page);
    await page.close();

    assert.deepEqual(page.errors, []);
    assert.equal(stillHeld, held, "frames went on while paused");
    assert.equal(heldSaid, held, "the page named another frame than the one held");
    // Every frame once, in order, across the pause.
    assert.deepEqual(
      shown,
      Array.from({ length: shown.length }, (_, i) => i + 1),
    );
    // The second that stood still is not made up for: about 60 frames a
    // second after the pause, not a rush through the ones it missed.
    assert.ok(soon - held <= (elapsed * 60) / 1000 + 6, `${soon - held} frames in ${elapsed} ms`);
    assert.equal(after.exitStatus, 0);
    assert.equal(shown.at(-1), nativeLast);
  });

  // The keys of before a pause are let go as it ends; a key pressed as it
  // ends is the program's all the same, held down long enough to be seen.
  test("a key pressed as the pause ends reaches the program", async () => {
    const page = await openPage(base + "?demo=starfield");
    await frameReached(page, 10);
    await page.click("#pause");
    await page.waitForFunction(() => window.korvel.run.held !== null);
    await page.focus("#screen");
    // Resumed and pressed in one go, while the program still stands.
    await page.evaluate(() => {
      document.getElementById("pause").click();
      for (const type of ["keydown", "keyup"])
        window.dispatchEvent(new KeyboardEvent(type, { code: "KeyA", key: "a", bubbles: true }));
    });
    await ended(page);
    const after = await run(page);
    await page.close();
    assert.deepEqual(page.errors, []);
    assert.equal(after.exitStatus, 0);
  });

  test("restart runs the program again from its first frame; back leaves it for the gallery", async () => {
    const page = await openPage(base + "?demo=bulge");
    await frameReached(page, 30);
    // The frames from the click on.
    await page.evaluate(() =>
      document.addEventListener("click", () => (window.shown = []), { capture: true, once: true }),
    );
    await page.click("#restart");
    await frameReached(page, 20);
    const again = await page.evaluate(() => window.shown);
    const during = await run(page);
    await page.click("#back");
    await page.waitForSelector("#gallery:not([hidden])");
    const left = await lastFrame(page);
    await page.waitForTimeout(500);
    const later = await lastFrame(page);
    const url = new URL(page.url());
    await page.close();

    assert.deepEqual(page.errors, []);
    assert.deepEqual(
      again,
      Array.from({ length: again.length }, (_, i) => i + 1),
    );
    assert.equal(during.exitStatus, null);
    assert.deepEqual(during.messages, []);
    assert.equal(later, left, "the program went on behind the gallery");
    assert.equal(url.searchParams.has("demo"), false);
  });

  test("the end card starts it again", async () => {
    const page = await openPage(base + "?demo=starfield");
    await frameReached(page, 10);
    await page.focus("#screen");
    await page.keyboard.press("KeyA");
    await ended(page);
    const card = await page.$eval("#end", (e) => (e.hidden ? null : e.textContent));
    await page.evaluate(() => (window.shown = []));
    await page.click("#again");
    await frameReached(page, 5);
    const state = await page.evaluate(() => ({
      ended: document.body.dataset.ended,
      end: document.getElementById("end").hidden,
    }));
    await page.close();
    assert.match(card, /Starfield has finished/);
    assert.deepEqual(state, { ended: undefined, end: true });
  });

  test("fullscreen by its button, Alt+Enter and a double click; the page's keys never reach the program", async () => {
    const page = await openPage(base + "?demo=starfield");
    await frameReached(page, 10);
    const full = () => page.evaluate(() => document.fullscreenElement?.id || null);
    await page.click("#fullscreen");
    await page.waitForFunction(() => document.fullscreenElement);
    const byButton = await full();
    // Alt+Enter on the controls: on the picture the program would have the
    // Alt key, as in the window, and the starfield ends on any key.
    await page.focus("#fullscreen");
    await page.keyboard.press("Alt+Enter");
    await page.waitForFunction(() => !document.fullscreenElement);
    await page.keyboard.press("Alt+Enter");
    await page.waitForFunction(() => document.fullscreenElement);
    const byKeys = await full();
    await page.focus("#fullscreen");
    await page.keyboard.press("Alt+Enter");
    await page.waitForFunction(() => !document.fullscreenElement);
    // Typed into the form, and F on the controls.
    await page.fill("#clock", "12:00:00.00");
    await page.type("#script", "abc");
    await page.focus("#restart");
    await page.keyboard.press("KeyF");
    await page.waitForFunction(() => document.fullscreenElement);
    await page.focus("#fullscreen");
    await page.keyboard.press("Alt+Enter");
    await page.waitForFunction(() => !document.fullscreenElement);
    const before = await lastFrame(page);
    await frameReached(page, before + 20);
    const alive = await run(page);
    // A double click on the picture is fullscreen, and nothing for the
    // program; a click on it once it has the keys is the program's.
    const box = await page.$eval("#screen", (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => document.fullscreenElement);
    await page.waitForTimeout(800);
    const afterDoubleClick = await run(page);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await ended(page);
    const last = await run(page);
    await page.close();

    assert.deepEqual(page.errors, []);
    assert.equal(byButton, "player");
    assert.equal(byKeys, "player");
    assert.equal(alive.exitStatus, null, "a key of the page's ended the program");
    assert.equal(afterDoubleClick.exitStatus, null, "the double click ended the program");
    assert.equal(last.exitStatus, 0);
  });

  test("the form starts the program with its settings, and its choice of mode", async () => {
    const page = await openPage(base + "?demo=modes");
    await frameReached(page, 1);
    await page.selectOption("#choice", "6");
    await page.uncheck("#fpu");
    await page.fill("#clock", "08:00:00.00");
    await page.click("#settings button[type=submit]");
    await page.waitForFunction(() => window.korvel.run.frame >= 2 && window.shown.length);
    const url = new URL(page.url());
    const size = await page.evaluate(() => ({ w: document.getElementById("picture").width }));
    await page.fill("#clock", "8 o'clock");
    await page.click("#settings button[type=submit]");
    await ended(page);
    const refused = await page.$eval("#settings-error", (e) => (e.hidden ? null : e.textContent));
    await page.close();
    assert.deepEqual(Object.fromEntries(url.searchParams), {
      demo: "modes",
      args: "6",
      fpu: "0",
      clock: "08:00:00.00",
    });
    assert.ok(size.w > 0);
    assert.match(refused, /^korvel: KORVEL_CLOCK="8 o'clock" is not valid/);
  });

  test("a touch on the picture reaches the program as the mouse does", async () => {
    const page = await openPage(base + "?demo=bulge", {
      hasTouch: true,
      isMobile: true,
      viewport: { width: 390, height: 844 },
    });
    await frameReached(page, 20);
    const box = await page.$eval("#picture", (c) => c.getBoundingClientRect().toJSON());
    assert.ok(box.width <= 390 && box.width >= 300, `the picture is ${box.width} wide on a phone`);
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await ended(page);
    const after = await run(page);
    await page.close();
    assert.equal(after.exitStatus, 0);
    assert.deepEqual(after.messages, []);
  });
});

describe("the player's hooks for other scripts", () => {
  test("start, frame, pause, resume and end reach a registered listener; a panel goes beside the picture", async () => {
    const page = await browser.newPage({ viewport: VIEWPORT });
    await page.addInitScript(() => {
      window.heard = [];
      addEventListener("DOMContentLoaded", () => {
        const p = window.korvelPlayer;
        for (const event of ["start", "pause", "resume", "end"]) p.on(event, () => heard.push(event));
        p.on("frame", ({ number }) => number === 5 && heard.push("frame 5"));
        const element = document.createElement("p");
        element.id = "mine";
        p.registerPanel("mine", element);
      });
    });
    await page.goto(base + "?demo=starfield");
    await page.waitForFunction(() => window.korvel.run.frame >= 10);
    await page.click("#pause");
    await page.click("#pause");
    await page.focus("#screen");
    await page.keyboard.press("KeyA");
    await ended(page);
    const heard = await page.evaluate(() => window.heard);
    const inPanels = await page.$eval("#mine", (e) => !!e.closest("aside#panels"));
    await page.close();
    assert.deepEqual(heard, ["start", "frame 5", "pause", "resume", "end"]);
    assert.ok(inPanels);
  });
});

// The built page without `missing`, served from a folder of its own: its
// address, and close() to take it away.
async function servedWithout(missing) {
  const dir = mkdtempSync(join(tmpdir(), "korvel-web-"));
  cpSync(webDir, dir, { recursive: true, filter: (from) => !from.endsWith("/" + missing) });
  const own = await serve(dir);
  return {
    base: `http://127.0.0.1:${own.address().port}/`,
    close() {
      own.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

describe("where the program runs", () => {
  // The program's module as the page's thread and each worker loaded it.
  const loadedBy = (scope, demo) =>
    scope.evaluate(
      (demo) => performance.getEntriesByType("resource").filter((e) => e.name.endsWith(`/${demo}.js`)).length,
      demo,
    );

  test("in a worker of its own: its module is loaded there, not by the page", async () => {
    const page = await openPage(base + "?demo=starfield");
    await frameReached(page, 10);
    const workers = page.workers().map((w) => new URL(w.url()).pathname);
    const worker = page.workers().find((w) => w.url().endsWith("/program_worker.js"));
    const inWorker = worker ? await loadedBy(worker, "starfield") : 0;
    const onPage = await loadedBy(page, "starfield");
    await page.close();
    assert.ok(worker, `no program worker among the page's workers: ${workers.join(", ")}`);
    assert.equal(inWorker, 1);
    assert.equal(onPage, 0);
    assert.deepEqual(page.errors, []);
  });

  // A browser that starts no such worker, or a worker that cannot load: the
  // page's own thread runs the program, which goes as it would.
  for (const { how, init, without } of [
    {
      how: "the browser refuses to start its worker",
      init: () => {
        window.Worker = class extends Worker {
          constructor(url, options) {
            if (String(url).includes("program_worker")) throw new Error("no worker for it");
            super(url, options);
          }
        };
      },
    },
    { how: "its worker's file is not there", without: "program_worker.js" },
  ]) {
    test(`on the page's thread when ${how}`, async () => {
      const own = without ? await servedWithout(without) : null;
      try {
        const page = await openPage((own ? own.base : base) + "?demo=starfield", {}, init);
        await frameReached(page, 30);
        const onPage = await loadedBy(page, "starfield");
        const programWorkers = page.workers().filter((w) => w.url().endsWith("/program_worker.js")).length;
        await page.keyboard.press("Space");
        await ended(page);
        const shown = await run(page);
        await page.close();
        assert.equal(onPage, 1);
        assert.equal(programWorkers, 0);
        assert.equal(shown.exitStatus, 0);
        assert.deepEqual(page.errors, []);
      } finally {
        if (own) own.close();
      }
    });
  }
});

describe("what the page says when something is missing", () => {
  async function without(missing, address) {
    const own = await servedWithout(missing);
    try {
      const page = await openPage(own.base + address);
      await ended(page);
      const said = await page.evaluate(() => ({
        status: document.getElementById("status").textContent,
        end: document.getElementById("end").hidden ? null : document.getElementById("end").textContent,
      }));
      await page.close();
      return said;
    } finally {
      own.close();
    }
  }

  for (const [missing, demo] of [
    ["bulge.data", "bulge"],
    ["starfield.wasm", "starfield"],
    ["modes.js", "modes"],
  ]) {
    test(`${missing}: its name, plainly`, async () => {
      const said = await without(missing, `?demo=${demo}`);
      assert.match(said.status, new RegExp(`^${missing.replace(".", "\\.")} could not be loaded`));
      assert.doesNotMatch(said.status, /async|sync|instantiate|abort/i);
      assert.match(said.end, /could not be started/);
    });
  }
});

// Fetches `path` from the page's server with `encodings`; the body as sent.
function get(path, encodings, headers = {}) {
  return new Promise((done, fail) => {
    const r = request(base + path, { headers: { "Accept-Encoding": encodings, ...headers } }, (response) => {
      const chunks = [];
      response.on("data", (c) => chunks.push(c));
      response.on("end", () =>
        done({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }),
      );
    });
    r.on("error", fail);
    r.end();
  });
}

describe("the server sends compressed files", () => {
  const unpack = { br: brotliDecompressSync, gzip: gunzipSync };
  for (const [file, encodings, expected] of [
    ["starfield.wasm", "gzip, deflate, br", "br"],
    ["bulge.data", "gzip", "gzip"],
    ["page.js", "br;q=0, gzip", "gzip"],
    ["index.html", "identity", undefined],
    ["previews/bulge.png", "br, gzip", undefined],
  ]) {
    test(`${file} asked with "${encodings}": ${expected || "as it is"}`, async () => {
      const original = readFileSync(join(webDir, file));
      const first = await get(file, encodings);
      assert.equal(first.status, 200);
      assert.equal(first.headers["content-encoding"], expected);
      const body = expected ? unpack[expected](first.body) : first.body;
      assert.ok(body.equals(original));
      if (expected) {
        assert.ok(first.body.length < original.length * 0.7, `${first.body.length} of ${original.length}`);
        assert.equal(first.headers.vary, "Accept-Encoding");
      }
      assert.equal(first.headers["cache-control"], "no-cache");
      const again = await get(file, encodings, { "If-None-Match": first.headers.etag });
      assert.equal(again.status, 304);
      assert.equal(again.body.length, 0);
    });
  }
});

// The figures of the page: time to the first frame, what the visitor
// downloads, and the page's share of the main thread while a demo runs.
test("the page's figures", async (t) => {
  for (const viewport of [
    { width: 800, height: 600 },
    { width: 1920, height: 1080 },
    { width: 390, height: 844 },
  ]) {
    for (const demo of ["starfield", "bulge"]) {
      const context = await browser.newContext({ viewport });
      const page = await context.newPage();
      const requests = [];
      page.on("requestfinished", (r) => requests.push(r));
      await page.addInitScript(() => {
        window.shown = [];
        window.addEventListener("korvel-frame", (e) => window.shown.push(e.detail.number));
      });
      await page.goto(base + "?demo=" + demo);
      await frameReached(page, 1);
      const first = await page.evaluate(() => window.korvel.run.firstFrameMs);
      await frameReached(page, 30);
      const cdp = await context.newCDPSession(page);
      await cdp.send("Performance.enable");
      const metric = async () =>
        Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
      const a = await metric();
      await page.waitForTimeout(3000);
      const b = await metric();
      const share = (b.TaskDuration - a.TaskDuration) / (b.Timestamp - a.Timestamp);
      // Bodies as they came over the wire, compressed.
      let transferred = 0;
      for (const r of requests) transferred += (await r.sizes()).responseBodySize;
      await context.close();
      t.diagnostic(
        `${demo} at ${viewport.width}x${viewport.height}: first frame ${first.toFixed(0)} ms, ` +
          `${(transferred / 1024).toFixed(1)} KiB transferred, main thread ${(share * 100).toFixed(1)} % busy`,
      );
      assert.ok(first > 0);
    }
  }
});

// The README's pictures of the page, when asked for: the gallery, the bulge
// in the player, the inspector beside the starfield, and the player on a
// phone.
test("the README's pictures", { skip: !process.env.KORVEL_WEB_SCREENSHOTS }, async () => {
  const dir = process.env.KORVEL_WEB_SCREENSHOTS;
  const page = await openPage(base, { viewport: { width: 900, height: 640 } });
  await page.waitForFunction(() => Array.from(document.images).every((i) => i.complete));
  await page.screenshot({ path: join(dir, "web-gallery.png") });
  // The picture held at a frame, its pause card out of the way, and the
  // focus nowhere to be drawn.
  const hold = async (frame) => {
    await frameReached(page, frame);
    await page.keyboard.press("Control+Alt+KeyP");
    await page.waitForFunction(() => window.korvel.run.held !== null);
    await page.evaluate(() => {
      document.getElementById("paused").hidden = true;
      document.activeElement.blur();
    });
  };
  await page.goto(base + "?demo=bulge&clock=12:00:00.00");
  await hold(150);
  await page.screenshot({ path: join(dir, "web-player.png") });
  // The inspector scrolled to the registers.
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.goto(base + "?demo=starfield&clock=12:00:00.00&inspect=1");
  await hold(90);
  await page.evaluate(async () => {
    await window.korvelInspector.refresh();
    const panels = document.getElementById("panels");
    const registers = document.querySelector(".inspector-registers");
    panels.scrollTop += registers.getBoundingClientRect().top - panels.getBoundingClientRect().top - 40;
  });
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(dir, "vga-panel.png") });
  await page.close();
  const phone = await openPage(base + "?demo=starfield&clock=12:00:00.00", {
    viewport: { width: 390, height: 844 },
    hasTouch: true,
    isMobile: true,
  });
  await frameReached(phone, 150);
  await phone.tap("#pause");
  await phone.waitForFunction(() => window.korvel.run.held !== null);
  await phone.evaluate(() => {
    document.getElementById("paused").hidden = true;
    document.activeElement.blur();
  });
  await phone.screenshot({ path: join(dir, "web-phone.png") });
  await phone.close();
});
