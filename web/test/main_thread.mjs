// How busy the page's own thread is while a demo runs: Chromium's task time
// over ten seconds against the wall time, by default with the picture
// 1237 x 928; with `inspect`, the inspector open beside it.
// A measurement to run by hand, not a test:
//   node web/test/main_thread.mjs [build-web/bin] [starfield|bulge] [WIDTHxHEIGHT] [inspect]
import { chromium } from "playwright-core";
import { serve } from "../serve.mjs";

const dir = process.argv[2] || "build-web/bin";
const demo = process.argv[3] || "starfield";
const server = await serve(dir);
const browser = await chromium.launch({ executablePath: process.env.KORVEL_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--disable-gpu"] });
// The default viewport lays the picture out at 1237 x 928 CSS pixels.
const [width, height] = (process.argv[4] || "1300x1080").split("x").map(Number);
const inspect = process.argv[5] === "inspect";
const page = await browser.newPage({ viewport: { width, height } });
const cdp = await page.context().newCDPSession(page);
await cdp.send("Performance.enable");
await page.goto(`http://127.0.0.1:${server.address().port}/?demo=${demo}${inspect ? "&inspect=1" : ""}`);
await page.waitForTimeout(3000);
const metrics = async () =>
  Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
const before = await metrics();
await page.waitForTimeout(10000);
const after = await metrics();
const wall = after.Timestamp - before.Timestamp;
console.log(`${demo} ${width}x${height}${inspect ? " inspector open" : ""}: the page's thread busy ${((100 * (after.TaskDuration - before.TaskDuration)) / wall).toFixed(1)} % ` +
            `of ${wall.toFixed(1)} s (scripts ${((100 * (after.ScriptDuration - before.ScriptDuration)) / wall).toFixed(1)} %)`);
await browser.close();
server.close();
