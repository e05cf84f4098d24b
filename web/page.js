// The programs' page: a gallery of the programs built beside it and a player
// that runs one of them on a virtual PC. The address says which program and
// which machine settings (?demo=starfield&clock=12:00:00.00), so a link opens
// the player straight away.
import * as address from "./address.js";
import { ARGUMENTS } from "./address.js";
import { documents } from "./documents.js";
import { KORVEL_RECORD_INPUT } from "./machine_codes.js";
import { emit, player, run } from "./player.js";
import { openProgram, RunningProgram } from "./program_link.js";
// The programs built beside the page (written by the build): each with its
// module, the function that makes one, and what the gallery says of it.
import { programs } from "./programs.js";
import { startRecording } from "./recording.js";
import { KorvelScreen } from "./screen.js";

const PROGRAMS = new Map(programs.map((p) => [p.name, p]));

const $ = (id) => document.getElementById(id);
const status = $("status");
const messages = $("messages");
const screenBox = $("screen");
const screen = new KorvelScreen($("picture"), $("text"));

const recording = startRecording(screen, run);

let params = new URLSearchParams(location.search);

// The page's interface for outside scripts and tests (README): the screen and
// the run, the player's hooks for panels, and the recording.
window.korvel = { screen, run };
window.korvelPlayer = player;
window.korvelRecording = recording;

window.addEventListener("korvel-frame", (e) => {
  run.frame = e.detail.number;
  if (run.firstFrameMs === null) run.firstFrameMs = performance.now();
  emit("frame", { number: e.detail.number });
});

window.addEventListener("korvel-held", (e) => {
  if (!run.paused) return;
  run.held = e.detail.number;
  emit("held", { frame: run.held });
});

function say(text) {
  status.textContent = text;
}

function complain(line) {
  run.messages.push(line);
  messages.textContent += line + "\n";
}

const titleOf = (program) => program.title || program.name;
// A title inside a sentence: "Start the modes", not "Start The modes".
const inSentence = (title) => title.replace(/^(The|A|An) /, (article) => article.toLowerCase());

// The address for `demo` with `settings`, as the links and the form make it.
const addressFor = (demo, settings = params) => address.addressFor(demo, settings);

// --- the gallery --------------------------------------------------------

// A link to each program in the header, keeping the settings of this address.
function linkPrograms() {
  const nav = document.querySelector("nav");
  nav.replaceChildren();
  for (const name of PROGRAMS.keys()) {
    const link = document.createElement("a");
    link.href = addressFor(name);
    link.dataset.demo = name;
    link.textContent = name;
    if (name === params.get("demo")) link.setAttribute("aria-current", "page");
    link.addEventListener("click", follow);
    nav.append(link, "\n");
  }
}

function fillGallery() {
  const list = $("programs");
  for (const program of PROGRAMS.values()) {
    const item = document.createElement("li");
    item.className = "program";
    item.dataset.demo = program.name;
    const heading = document.createElement("h2");
    heading.textContent = titleOf(program);
    heading.id = `title-${program.name}`;
    if (program.preview) {
      const still = document.createElement("img");
      still.src = program.preview;
      still.alt = `A frame of ${titleOf(program)}`;
      still.width = 320;
      still.height = 240;
      still.loading = "lazy";
      item.append(still);
    }
    item.append(heading);
    for (const line of [program.about, program.how]) {
      if (!line) continue;
      const p = document.createElement("p");
      p.textContent = line;
      item.append(p);
    }
    const start = document.createElement("a");
    start.className = "start";
    start.href = addressFor(program.name);
    start.dataset.demo = program.name;
    start.textContent = `Start ${inSentence(titleOf(program))}`;
    start.addEventListener("click", follow);
    item.append(start);
    list.append(item);
  }
  // The documents are there in korvel's own build, not beside everyone's page.
  fetch("docs/README.md", { method: "HEAD" })
    .then((r) => ($("documents").hidden = !r.ok))
    .catch(() => ($("documents").hidden = true));
}

// A link within the page opens its program without loading the page again.
function follow(e) {
  if (e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
  e.preventDefault();
  history.pushState(null, "", e.currentTarget.href);
  params = new URLSearchParams(location.search);
  route({ asked: true, focus: true });
  window.scrollTo(0, 0);
}

function showGallery(problem) {
  document.body.dataset.view = "gallery";
  $("document").hidden = true;
  $("gallery").hidden = false;
  $("player").hidden = true;
  document.title = "korvel programs";
  $("gallery-message").hidden = !problem;
  $("gallery-message").textContent = problem || "";
}

// --- loading ------------------------------------------------------------

class Unloadable extends Error {}

// What a program's start needs from the server, fetched once for all its
// runs: its compiled code and its packed files (its script is imported by
// the program's side).
const fetched = new Map();

// What the picture says while a program's files come: { name: bytes so far },
// and the sizes when the server told them.
const loading = { received: new Map(), sizes: new Map(), onProgress: null };

function loadingProgress(name, received, size) {
  loading.received.set(name, received);
  if (size) loading.sizes.set(name, size);
  if (loading.onProgress) loading.onProgress();
}

// The response's body, counted as it comes.
async function readCounted(name, response) {
  // Compressed on the way, the body is longer than the length the server sent.
  const size = response.headers.get("Content-Encoding") ? 0 : Number(response.headers.get("Content-Length")) || 0;
  if (!response.body || !response.body.getReader) return response.arrayBuffer();
  const reader = response.body.getReader();
  const chunks = [];
  let received = 0;
  loadingProgress(name, 0, size);
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    received += value.length;
    loadingProgress(name, received, size);
  }
  const whole = new Uint8Array(received);
  let at = 0;
  for (const c of chunks) {
    whole.set(c, at);
    at += c.length;
  }
  return whole.buffer;
}

async function fetchFile(name) {
  let response;
  try {
    response = await fetch(name);
  } catch {
    throw new Unloadable(`${name} could not be loaded: the server did not answer.`);
  }
  if (!response.ok)
    throw new Unloadable(
      `${name} could not be loaded: the server answered ` +
        `${response.status} ${response.statusText || ""}`.trimEnd() +
        ".",
    );
  return response;
}

function fetchProgram(program) {
  if (!fetched.has(program.name)) {
    const code = fetchFile(program.wasm).then(async (response) => {
      const bytes = await readCounted(program.wasm, response);
      try {
        return await WebAssembly.compile(bytes);
      } catch {
        throw new Unloadable(`${program.wasm} is damaged: it is not a WebAssembly module.`);
      }
    });
    const data = program.data
      ? fetchFile(program.data).then((r) => readCounted(program.data, r))
      : Promise.resolve(null);
    const loading = Promise.all([code, data]).then(([code, data]) => ({ code, data }));
    // A failed load is tried again at the next start.
    loading.catch(() => fetched.delete(program.name));
    fetched.set(program.name, loading);
  }
  return fetched.get(program.name);
}

// --- the player ---------------------------------------------------------

// The run on show: the line to its program's side, and whether it was
// switched off by the page (its last words are then nobody's business).
let current = null;

// The machine records the session's input (as KORVEL_RECORD_INPUT does
// natively) into this file of the program's own file system, from which the
// page's "save input" takes it.
const SESSION_INPUT = "/korvel-session-input.txt";

const environment = () => address.environment(params);

// The controls that need a frame on show (the screenshot, the GIF) or a
// program that ran (its input) wait for one.
function setControls(running) {
  $("pause").disabled = !running;
  $("restart").disabled = !current;
  $("pause").textContent = run.paused ? "Resume" : "Pause";
  $("pause").setAttribute("aria-pressed", String(run.paused));
  $("paused").hidden = !run.paused;
  setRecordingControls();
}

function setRecordingControls() {
  const gif = recording.recordingGif;
  const picture = screen.graphics && run.frame > 0 && !!screen.latest();
  $("shot").disabled = !picture;
  $("gif").disabled = !picture && !gif;
  $("gif").setAttribute("aria-pressed", String(gif));
  $("gif").textContent = gif ? "Stop GIF" : "GIF";
  $("input").disabled = !run.started;
}

function fillForm(program) {
  $("clock").value = params.get("clock") || "";
  $("fpu").checked = params.get("fpu") !== "0";
  $("mouse").checked = params.get("mouse") !== "0";
  $("script").value = params.get("input") || "";
  const choices = program.choices || [];
  $("choice-row").hidden = !choices.length;
  $("choice-label").textContent = program.choice || "";
  $("choice").replaceChildren(...choices.map((c) => new Option(c.label, c.value)));
  if (choices.length) $("choice").value = params.get(ARGUMENTS) || "";
}

function formSettings() {
  const p = new URLSearchParams();
  for (const [name, value] of new URLSearchParams(params)) if (name === "omit") p.set(name, value);
  if ($("clock").value.trim()) p.set("clock", $("clock").value.trim());
  if (!$("fpu").checked) p.set("fpu", "0");
  if (!$("mouse").checked) p.set("mouse", "0");
  if ($("script").value.trim()) p.set("input", $("script").value.trim());
  if (!$("choice-row").hidden && $("choice").value) p.set(ARGUMENTS, $("choice").value);
  return p;
}

function showSettingError(lines) {
  $("settings-error").hidden = !lines.length;
  $("settings-error").textContent = lines.join("\n");
}

// `how` the start was asked for: { focus } gives the picture the keys, and
// { scroll } brings the player into view; { asked } says the visitor asked
// for this start on the page itself (else the address did).
function openPlayer(program, how) {
  document.body.dataset.view = "player";
  $("document").hidden = true;
  $("gallery").hidden = true;
  $("player").hidden = false;
  document.title = `${titleOf(program)}: korvel`;
  $("player-title").textContent = titleOf(program);
  $("keys").textContent = program.controls || "The program's keys and mouse are its own.";
  $("about-program").textContent = [program.about, program.how].filter(Boolean).join(" ");
  $("picture").setAttribute("aria-label", `${titleOf(program)}, running: ${program.about || "the program's screen"}`);
  fillForm(program);
  linkPrograms();
  start(program, how);
}

// Ends the run on show, if any, without its exit path, and forgets it.
function switchOff() {
  if (!current) return;
  const was = current;
  current = null;
  was.switchedOff = true;
  player.module = null;
  screen.connect(null);
  if (was.link) was.link.close();
  was.handle.closed();
}

function resetRun(demo) {
  Object.assign(run, {
    demo,
    exitStatus: null,
    firstFrameMs: null,
    messages: [],
    paused: false,
    held: null,
    frame: 0,
    started: false,
  });
  messages.textContent = "";
  delete document.body.dataset.ended;
  $("end").hidden = true;
  $("loading").hidden = true;
  $("waiting").hidden = true;
  showSettingError([]);
  screen.reset();
}

// The picture says how much of the program's files has come.
function showLoading(program) {
  const files = [program.wasm, program.data].filter(Boolean);
  const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;
  $("loading-title").textContent = `Loading ${titleOf(program)}…`;
  const update = () => {
    let received = 0,
      size = 0,
      known = true;
    const parts = [];
    for (const name of files) {
      const r = loading.received.get(name) || 0,
        total = loading.sizes.get(name);
      received += r;
      if (total) size += total;
      else known = false;
      parts.push(`${name} ${kib(r)}${total ? " of " + kib(total) : ""}`);
    }
    const bar = $("loading-bar");
    if (known && size) {
      bar.max = size;
      bar.value = Math.min(received, size);
    } else {
      bar.removeAttribute("value");
    }
    $("loading-detail").textContent = parts.join(", ");
  };
  for (const name of files) loading.received.delete(name);
  loading.onProgress = update;
  update();
  $("loading").hidden = false;
}

function hideLoading() {
  loading.onProgress = null;
  $("loading").hidden = true;
}

// With fewer motions asked for, a program the address opened waits for the
// visitor to start it: the demos move across the whole picture.
function fewerMotions() {
  return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

function waitForGo(program, mine) {
  return new Promise((resolve) => {
    $("waiting-title").textContent = `${titleOf(program)} is ready.`;
    $("waiting").hidden = false;
    $("go").focus({ preventScroll: true });
    mine.go = () => {
      $("waiting").hidden = true;
      resolve();
    };
  });
}

async function start(program, how = {}) {
  switchOff();
  resetRun(program.name);
  const demo = program.name;
  const handle = new RunningProgram(demo);
  const mine = { link: null, handle, running: false, switchedOff: false, go: null, loaded: null };
  current = mine;
  setControls(false);
  say(`Loading ${demo}…`);
  if (how.scroll) $("player").scrollIntoView({ block: "start" });
  if (!fetched.has(program.name)) showLoading(program);
  let loaded;
  try {
    if (typeof WebAssembly !== "object") throw new Unloadable("This browser cannot run WebAssembly.");
    loaded = await fetchProgram(program);
  } catch (e) {
    hideLoading();
    if (mine.switchedOff) return;
    failed(program, e instanceof Unloadable ? e.message : `${demo} could not be loaded: ${e.message || e}`);
    return;
  }
  hideLoading();
  if (mine.switchedOff) return;

  const answer = new Promise((resolve) => (mine.loaded = resolve));
  // What the program's side says of the run.
  const hear = (m) => {
    if (mine.switchedOff) return;
    switch (m.kind) {
      case "loaded":
      case "failed":
        mine.loaded(m);
        break;
      case "graphics":
        screen.setGraphics(m.on);
        break;
      case "frame":
        screen.frameArrived(m);
        break;
      case "text":
        screen.showText(m.screen);
        break;
      case "held":
        screen.holding();
        break;
      case "said":
        complain(m.line);
        break;
      case "inspectable":
        window.korvelInspectable = handle;
        window.dispatchEvent(new CustomEvent("korvel-inspectable", { detail: { module: handle } }));
        break;
      case "snapshot":
      case "fields":
      case "session-input":
        handle.answered(m);
        break;
      case "exit":
        mine.running = false;
        if (run.exitStatus === null) ended(program, m.code);
        break;
      case "abort":
        if (!run.started) {
          // Before the start: the program could not be made.
          mine.loaded({ kind: "failed", text: `${demo} could not be started: ${m.what}` });
          break;
        }
        mine.running = false;
        if (run.exitStatus !== null) break;
        run.exitStatus = "aborted";
        say(`${demo} stopped: ${m.what}`);
        document.body.dataset.ended = "aborted";
        showEnd(program, `${titleOf(program)} stopped unexpectedly.`, String(m.what));
        setControls(false);
        emit("end", { demo, exitStatus: run.exitStatus });
        break;
    }
  };
  const link = await openProgram(hear);
  if (mine.switchedOff) {
    link.close();
    return;
  }
  mine.link = link;
  handle.connect(link);
  run.sessionInput = () => handle.sessionInput();
  // The packed files, fetched by the page so that it can say which is
  // missing: a copy for each run, handed over.
  const data = loaded.data ? loaded.data.slice(0) : null;
  // The drawing side's copy of each picture goes to it straight.
  const drawing = screen.drawingChannel();
  link.post(
    {
      kind: "load",
      demo,
      script: new URL(program.module, location.href).href,
      scriptName: program.module,
      exportName: program.exportName,
      code: loaded.code,
      data,
      environment: environment(),
      record: SESSION_INPUT,
      recordVariable: KORVEL_RECORD_INPUT,
      thisProgram: "./" + demo,
      size: screen.pictureSize(),
      visible: screen.visible(),
      paused: false,
      drawing,
    },
    [data, drawing].filter(Boolean),
  );
  const said = await answer;
  if (mine.switchedOff) return;
  if (said.kind === "failed") {
    link.close();
    failed(program, said.text);
    return;
  }

  // The settings were checked by the machine's own rules before the
  // program starts; a bad one is told beside the form, and nothing runs.
  const refused = said.refused;
  if (refused.length) {
    link.close();
    for (const line of refused) complain(line);
    showSettingError(refused);
    run.exitStatus = 2;
    say(`${demo} was not started: a setting is not valid.`);
    document.body.dataset.ended = "2";
    current = null;
    setControls(false);
    // The field the first refused setting came from.
    $(address.fieldOfRefusal(refused[0]) || "clock").focus();
    return;
  }
  if (!how.asked && fewerMotions()) {
    await waitForGo(program, mine);
    if (mine.switchedOff) return;
    how = { ...how, focus: true };
  }
  player.module = handle;
  mine.running = true;
  run.started = true;
  say(`${demo} is running.`);
  setControls(true);
  // The keys go to the program when the visitor came to play it; a start
  // from the player's own buttons leaves the focus where it was.
  if (how.focus !== false) screenBox.focus({ preventScroll: true });
  emit("start", { demo, module: handle });
  screen.connect(link);
  link.post({ kind: "run", args: address.programArguments(params), omit: address.omitted(params) });
}

function failed(program, text) {
  say(text);
  run.exitStatus = "failed";
  document.body.dataset.ended = "failed";
  current = null;
  showEnd(program, `${titleOf(program)} could not be started.`, text);
  setControls(false);
}

function ended(program, code) {
  run.exitStatus = code;
  say(`${program.name} ended with exit status ${code}.`);
  document.body.dataset.ended = String(code);
  run.paused = false;
  run.held = null;
  setControls(false);
  showEnd(
    program,
    code === 0 ? `${titleOf(program)} has finished.` : `${titleOf(program)} ended with exit status ${code}.`,
    code === 0 ? "" : whereItSaid(),
  );
  emit("end", { demo: program.name, exitStatus: code });
}

// Where the words of a program that ended badly are: on its text screen,
// in the machine's lines below the picture, or nowhere.
function whereItSaid() {
  const onScreen = Array.from(document.querySelectorAll("#text .rows > div")).some((r) => r.textContent.trim());
  const below = run.messages.length > 0;
  if (onScreen && below) return "What it said is on its screen, and the machine's own lines below it.";
  if (onScreen) return "What it said is on its screen.";
  if (below) return "What it said is below the picture.";
  return "It said nothing.";
}

function showEnd(program, title, detail) {
  $("end-title").textContent = title;
  $("end-detail").textContent = detail;
  $("end-detail").hidden = !detail;
  $("end").hidden = false;
  $("again").focus({ preventScroll: true });
}

function setPaused(paused) {
  if (!current || !current.running || run.paused === paused) return;
  run.paused = paused;
  run.held = null;
  // The program reads it as it waits (and the screen keeps the input back).
  screen.paused = paused;
  say(paused ? `${run.demo} is paused.` : `${run.demo} is running.`);
  setControls(true);
  emit(paused ? "pause" : "resume", { frame: run.frame });
}

function restart(how) {
  const program = PROGRAMS.get(run.demo);
  if (program) start(program, { asked: true, ...how });
}

function backToGallery() {
  const left = run.demo;
  switchOff();
  resetRun(null);
  history.pushState(null, "", addressFor(null));
  params = new URLSearchParams(location.search);
  route();
  focusCardOf(left);
}

// Back in the gallery, the keys go on from the card of the program left:
// the focus was in the player, which is gone, and would start from nowhere.
function focusCardOf(demo) {
  const focus = document.activeElement;
  if (focus && focus !== document.body && focus.checkVisibility()) return;
  const start = demo && document.querySelector(`#programs a.start[data-demo="${CSS.escape(demo)}"]`);
  if (start && !$("gallery").hidden) start.focus();
}

// --- fullscreen ---------------------------------------------------------

// The player goes fullscreen with its bar, so that its buttons (and the
// focus on them, which keeps keys from the program) stay within reach.
function toggleFullscreen(focusPicture) {
  const player = $("player");
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (player.requestFullscreen) {
    player.requestFullscreen().then(
      () => {
        if (focusPicture === true) screenBox.focus({ preventScroll: true });
      },
      () => {},
    );
  }
}

// The page's keys never reach the program: those typed on its controls and
// in its form, and Alt+Enter, the window's fullscreen key too.
screen.keyIsThePage = (e) => {
  if (e.altKey && e.code === "Enter") {
    if (e.type === "keydown" && !e.repeat) {
      e.preventDefault();
      toggleFullscreen(false);
    }
    return true;
  }
  return (
    e.target instanceof Element &&
    e.target !== screenBox &&
    !!e.target.closest("#controls, .details, #end, #waiting, nav, #panels, #gallery, #messages, header")
  );
};

// The button says whether the player is fullscreen, however it went or came
// back (the browser's own Esc among them).
document.addEventListener("fullscreenchange", () =>
  $("fullscreen").setAttribute("aria-pressed", String(document.fullscreenElement === $("player"))),
);

$("controls").addEventListener("keydown", (e) => {
  if (e.code === "KeyF" && !e.ctrlKey && !e.metaKey && !e.altKey) toggleFullscreen(false);
});
$("fullscreen").addEventListener("click", () => toggleFullscreen(false));
screenBox.addEventListener("dblclick", () => toggleFullscreen(true));
$("pause").addEventListener("click", () => setPaused(!run.paused));
$("restart").addEventListener("click", () => restart({ focus: false }));
// Ctrl+Alt+P, wherever the focus is (web/page_keys.js keeps it from the program).
window.addEventListener("korvel-chord", (e) => {
  if (e.detail.action === "pause") setPaused(!run.paused);
});
// The recording buttons do what the chords do (web/recording.js), and show
// what it does, however it was started.
for (const [id, action] of [
  ["shot", "screenshot"],
  ["gif", "gif"],
  ["input", "input"],
]) {
  $(id).addEventListener("click", () => window.dispatchEvent(new CustomEvent("korvel-chord", { detail: { action } })));
}
window.addEventListener("korvel-recording", (e) => {
  setRecordingControls();
  if (e.detail.said) say(e.detail.said);
});
// A frame on show makes the screenshot possible; checked only until it is.
const shot = $("shot");
window.addEventListener("korvel-frame", () => {
  if (shot.disabled && screen.graphics) setRecordingControls();
});
$("again").addEventListener("click", () => restart({ focus: true }));
$("go").addEventListener("click", () => current && current.go && current.go());
$("back").addEventListener("click", backToGallery);
$("end-back").addEventListener("click", backToGallery);
// A click on the picture gives it the keys (and that click is the page's).
screenBox.addEventListener("pointerdown", (e) => {
  if (!e.target.closest(".card")) screenBox.focus({ preventScroll: true });
});

$("settings").addEventListener("submit", (e) => {
  e.preventDefault();
  const settings = formSettings();
  history.pushState(null, "", addressFor(run.demo || params.get("demo"), settings));
  params = new URLSearchParams(location.search);
  // The picture comes back into view, with the keys.
  route({ asked: true, focus: true, scroll: true });
});

// --- which view ---------------------------------------------------------

function route(how = {}) {
  linkPrograms();
  // ?doc=README.md: one of the library's documents, read in the page.
  if (documents.route(params, location.hash)) {
    switchOff();
    resetRun(null);
    $("gallery").hidden = true;
    $("player").hidden = true;
    say("");
    return;
  }
  // A page of one program starts it without being told.
  const demo = params.get("demo") || (PROGRAMS.size === 1 ? PROGRAMS.keys().next().value : null);
  if (PROGRAMS.has(demo)) {
    openPlayer(PROGRAMS.get(demo), how);
    return;
  }
  switchOff();
  if (!PROGRAMS.size) {
    showGallery("No programs are built beside this page.");
    say("No programs are built beside this page.");
  } else if (demo) {
    showGallery(`There is no program called “${demo}” here. These are the ones there are:`);
    say(`There is no program called ${demo} here.`);
  } else {
    showGallery();
    say("Choose a program.");
  }
}

// A program switched off by the page leaves by an exit status thrown through
// the runtime's promise of its last wait; nobody is there to catch it, and
// it is no fault.
window.addEventListener("unhandledrejection", (e) => {
  if (e.reason && e.reason.name === "ExitStatus") e.preventDefault();
});

window.addEventListener("popstate", () => {
  const left = run.demo;
  params = new URLSearchParams(location.search);
  route();
  focusCardOf(left);
});

if (typeof WebAssembly !== "object") $("unsupported").hidden = false;
fillGallery();
route();
