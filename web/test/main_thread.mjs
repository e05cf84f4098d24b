// How busy the page's own thread is while a demo runs: Chromium's task time
// over a while of the demo against the wall time, and the stalls of the
// thread over 50 ms in it (the browser's long tasks), by default with the
// picture 1237 x 928; with `inspect`, the inspector open beside it. The
// program's worker and the drawing side's are not the page's thread, and
// their work is not counted; the page says which thread runs the program.
// A measurement to run by hand, not a test:
//   node web/test/main_thread.mjs [build-web/bin] [starfield|bulge] [WIDTHxHEIGHT] [inspect|closed] [SECONDS]
import { loadavg } from "node:os";
import { chromium } from "playwright-core";
import { serve } from "../serve.mjs";

const dir = process.argv[2] || "build-web/bin";
const demo = process.argv[3] || "starfield";
const server = await serve(dir);
const browser = await chromium.launch({
  executablePath: process.env.KORVEL_CHROMIUM || "/usr/bin/chromium",
  args: ["--disable-gpu"],
});
// The default viewport lays the picture out at 1237 x 928 CSS pixels.
const [width, height] = (process.argv[4] || "1300x1100").split("x").map(Number);
const inspect = process.argv[5] === "inspect";
const seconds = Number(process.argv[6] || 10);
const page = await browser.newPage({ viewport: { width, height } });
await page.addInitScript(() => {
  window.stalls = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (window.counting) window.stalls.push(entry.duration);
  }).observe({ type: "longtask", buffered: false });
});
const cdp = await page.context().newCDPSession(page);
await cdp.send("Performance.enable");
await page.goto(`http://127.0.0.1:${server.address().port}/?demo=${demo}${inspect ? "&inspect=1" : ""}`);
await page.waitForTimeout(3000);
const picture = await page.$eval("#picture", (c) => c.getBoundingClientRect());
const metrics = async () =>
  Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
const load = loadavg()
  .map((l) => l.toFixed(1))
  .join(" ");
await page.evaluate(() => (window.counting = true));
const before = await metrics();
await page.waitForTimeout(seconds * 1000);
const after = await metrics();
const stalls = await page.evaluate(() => window.stalls);
const inWorker = page.workers().some((w) => w.url().endsWith("/program_worker.js"));
const wall = after.Timestamp - before.Timestamp;
const share = (name) => ((100 * (after[name] - before[name])) / wall).toFixed(1);
console.log(
  `${demo} ${Math.round(picture.width)}x${Math.round(picture.height)}${inspect ? " inspector open" : ""}: ` +
    `the page's thread busy ${share("TaskDuration")} % of ${wall.toFixed(1)} s (scripts ${share("ScriptDuration")} %), ` +
    `${stalls.length} stalls over 50 ms${stalls.length ? ` (longest ${Math.max(...stalls).toFixed(0)} ms)` : ""}; ` +
    `the program ${inWorker ? "in its worker" : "on the page's thread"}; ` +
    `load average ${load} at the start`,
);
await browser.close();
server.close();
