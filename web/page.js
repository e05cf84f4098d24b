// The demos page: starts the demo the address names (?demo=starfield or
// ?demo=bulge) on a virtual PC whose settings come from the address too,
// and shows how it ended.
"use strict";

// Each program's module and the function that makes one.
const DEMOS = { starfield: "createStarfield", bulge: "createBulge" };

// The machine settings a page can give, by their names in the address:
// ?clock=12:00:00.00&fpu=0&mouse=0&input=10:key 39
const SETTINGS = {
  clock: "KORVEL_CLOCK",
  fpu: "KORVEL_FPU",
  mouse: "KORVEL_MOUSE",
  input: "KORVEL_INPUT",
};

const params = new URLSearchParams(location.search);
const status = document.getElementById("status");
const messages = document.getElementById("messages");
const screen = new KorvelScreen(document.getElementById("picture"), document.getElementById("text"));

// What the page knows of the run, for people and for tests.
const run = {
  demo: null,
  exitStatus: null,
  firstFrameMs: null,
  messages: [],
};
window.korvel = { screen, run };

function say(text) {
  status.textContent = text;
}

function complain(line) {
  run.messages.push(line);
  messages.textContent += line + "\n";
}

// The demo links keep the settings of this address.
function linkDemos() {
  for (const link of document.querySelectorAll("[data-demo]")) {
    const p = new URLSearchParams(params);
    p.set("demo", link.dataset.demo);
    link.href = "?" + p.toString();
    if (link.dataset.demo === params.get("demo")) link.setAttribute("aria-current", "page");
  }
}

function environment() {
  const env = {};
  for (const [name, variable] of Object.entries(SETTINGS))
    if (params.has(name)) env[variable] = params.get(name);
  return env;
}

// ?omit=trig.dat starts the program without that run-time file, as on a
// machine where it was never copied.
function omitted() {
  return (params.get("omit") || "").split(",").map((s) => s.trim()).filter(Boolean);
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error("cannot load " + src));
    document.body.appendChild(script);
  });
}

async function start(demo) {
  run.demo = demo;
  say(`Loading ${demo}…`);
  await loadScript(demo + ".js");
  const module = {
    korvelScreen: screen,
    thisProgram: "./" + demo,
    // The program's standard output reaches the text screen, as on DOS.
    print(line) {
      console.log(line);
      module.ccall("korvel_console_write", null, ["string"], [line + "\n"]);
    },
    printErr(line) {
      console.warn(line);
      complain(line);
    },
    preRun: [() => Object.assign(module.ENV, environment())],
    onRuntimeInitialized() {
      for (const name of omitted()) {
        try {
          module.FS.unlink("/" + name);
        } catch (e) {
          complain(`page: there is no file ${name} to leave out`);
        }
      }
      say(`${demo} is running.`);
    },
    onExit(code) {
      run.exitStatus = code;
      say(`${demo} ended with exit status ${code}. Choose a demo to start one again.`);
      document.body.dataset.ended = String(code);
    },
    onAbort(what) {
      run.exitStatus = "aborted";
      say(`${demo} stopped: ${what}`);
      document.body.dataset.ended = "aborted";
    },
  };
  window.addEventListener("korvel-frame", () => {
    if (run.firstFrameMs === null) run.firstFrameMs = performance.now();
  });
  await window[DEMOS[demo]](module);
}

linkDemos();
const demo = params.get("demo");
if (demo in DEMOS) {
  start(demo).catch((e) => {
    say(`${demo} could not be started: ${e.message || e}`);
    document.body.dataset.ended = "failed";
  });
} else {
  say("Choose a demo.");
}
