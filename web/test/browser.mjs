// The tests' Chromium and the page's server.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";
import { chromium } from "playwright-core";

import { serve } from "../serve.mjs";

function onPath(name) {
  for (const dir of (process.env.PATH || "").split(delimiter)) {
    try {
      accessSync(join(dir, name), constants.X_OK);
      return join(dir, name);
    } catch {}
  }
  throw new Error(`no ${name} on PATH; set KORVEL_CHROMIUM`);
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.KORVEL_CHROMIUM || onPath("chromium"),
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// The page's folder served on a port of its own, and a browser for it: what
// a test file opens before its tests and closes after them.
export async function openSite(dir) {
  const server = await serve(dir);
  return { server, browser: await launchBrowser(), base: `http://127.0.0.1:${server.address().port}/` };
}

export async function closeSite(site) {
  await site?.browser?.close();
  site?.server?.close();
}
