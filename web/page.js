// The programs' page: starts the program the address names (?demo=starfield)
// on a virtual PC whose settings come from the address too, and shows how it
// ended.
"use strict";

// The programs built beside the page, each with its module and the function
// that makes one, by name (programs.js, written by the build).
const PROGRAMS = new Map((window.KORVEL_PROGRAMS || []).map((p) => [p.name, p]));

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

// A link to each program, keeping the settings of this address.
function linkDemos() {
  const nav = document.querySelector("nav");
  for (const name of PROGRAMS.keys()) {
    const link = document.createElement("a");
    const p = new URLSearchParams(params);
    p.set("demo", name);
    link.href = "?" + p.toString();
    link.dataset.demo = name;
    link.textContent = name;
    if (name === params.get("demo")) link.setAttribute("aria-current", "page");
    nav.append(link, "\n");
  }
}

// The machine records the session's input (as KORVEL_RECORD_INPUT does
// natively) into this file of the program's own file system, from which the
// page's "save input" takes it.
const SESSION_INPUT = "/korvel-session-input.txt";

function environment() {
  const env = { KORVEL_RECORD_INPUT: SESSION_INPUT };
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
  const program = PROGRAMS.get(demo);
  run.demo = demo;
  run.sessionInput = () => {
    try {
      return module.FS.readFile(SESSION_INPUT, { encoding: "utf8" });
    } catch (e) {
      return "";
    }
  };
  say(`Loading ${demo}…`);
  await loadScript(program.module);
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
      say(`${demo} ended with exit status ${code}. Choose a program to start one again.`);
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
  await window[program.exportName](module);
}

linkDemos();
// A page of one program starts it without being told.
const demo = params.get("demo") || (PROGRAMS.size === 1 ? PROGRAMS.keys().next().value : null);
if (PROGRAMS.has(demo)) {
  start(demo).catch((e) => {
    say(`${demo} could not be started: ${e.message || e}`);
    document.body.dataset.ended = "failed";
  });
} else {
  say(PROGRAMS.size ? "Choose a program." : "No programs are built beside this page.");
}
