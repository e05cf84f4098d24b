// The page's side of the virtual PC's canvas front end
// (pc/front_ends/canvas): it shows the frames the machine composes, colour
// indexes and palette, scaled crisply on the browser's animation frames;
// shows the text screen in the same place when the program returns to text
// mode; and passes the page's keyboard, pointer and focus events on to the
// program's side (web/program.js), which keeps them until the program takes
// them, as it waits for the retrace.
import { drawingSide } from "./drawing.js";
import { BUTTON_BITS, PAGE_EVENT as EVENT } from "./machine_codes.js";
import { chordOf, keptFromPage, KeyHoldBack } from "./page_keys.js";

// Code page 437, the character set of the text screen, in Unicode.
const CP437 =
  " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" +
  " !\"#$%&'()*+,-./0123456789:;<=>?" +
  "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_" +
  "`abcdefghijklmnopqrstuvwxyz{|}~⌂" +
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ" +
  "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" +
  "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
  "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

// Events beyond this many, waiting for a program that is still loading,
// are dropped, oldest first.
const QUEUE_LIMIT = 1024;
// Buffers of pictures let go of go back to the program's side this many at
// a time.
const RETURN_BATCH = 4;

// The pointer counts as the program's mouse only once it has come onto the
// picture from elsewhere after the picture appeared, and stayed on it this
// long: the picture opening under a resting pointer, a nudge of the hand
// that started it, or a sweep from the bar onto the picture is no motion.
const POINTER_SETTLE_MS = 500;
// A press of a mouse button waits this long for a second one: two are a
// double click, the page's fullscreen, and neither reaches the program.
const DOUBLE_CLICK_MS = 400;

// Fields that take text: the page's chords are not looked for there (Ctrl+Alt
// is AltGr on many keyboards, which types characters).
const typesText = (target) => target instanceof Element && !!target.closest("input, select, textarea");

export class KorvelScreen {
  constructor(canvas, text) {
    this.canvas = canvas;
    this.text = text;
    this.events = [];
    this.graphics = false;
    this.lastText = null;
    // Pictures sent to the drawing side and not yet known to be drawn, in
    // order, and the one last drawn.
    this.sent = [];
    this.onScreen = null;
    // The number of the picture the drawing side said it drew last, and the
    // program's it was (see drawingChannel).
    this.drawnNumber = 0;
    this.generation = 0;
    this.latestNumber = 0;
    // Buffers of pictures let go of (by the page, or given back by the
    // drawing side), to go back to the program's side for its next pictures.
    this.returning = [];
    // The line to the program's side (web/program_link.js) while one runs.
    this.program = null;
    this.box = null; // the canvas's size: CSS pixels, device pixels
    // The keys the program is to have, Ctrl, Alt and Shift held back.
    this.keys = new KeyHoldBack((down, code) => this.queue({ kind: down ? EVENT.keyDown : EVENT.keyUp, code }));
    // The pointer: where it was last seen on the page (client pixels), and
    // whether it counts as the program's mouse (see POINTER_SETTLE_MS).
    this.pointerAt = null;
    this.pointer = { mustLeave: true, enteredAt: null, armed: false };
    // Mouse buttons: a press waiting for a double click { button, timer,
    // released }, and the buttons whose press and release are the page's.
    this.pendingPress = null;
    this.pageButtons = new Set();
    this.reads = new Map();
    this.nextRead = 0;
    // The page's own keys (its controls, its form, its shortcuts): true for
    // a key event the program must not have.
    this.keyIsThePage = () => false;
    // While paused the program hears nothing.
    this.isPaused = false;
    this.startDrawing();
    this.listen();
  }

  // The page's pause: the program's side holds the program in its wait.
  get paused() {
    return this.isPaused;
  }

  set paused(on) {
    this.isPaused = !!on;
    this.tell({ kind: "pause", on: this.isPaused });
  }

  // A message to the program's side, if one runs.
  tell(message, transfer) {
    if (this.program) this.program.post(message, transfer);
  }

  // The program that takes the page's events from now (a line from
  // openProgram), or none: those queued while it loaded go to it first.
  connect(program) {
    this.program = program;
    this.returning = [];
    if (!program) return;
    // What changed while it loaded.
    if (this.box) this.tell({ kind: "size", size: this.pictureSize() });
    this.tell({ kind: "visible", on: this.visible() });
    for (const event of this.events.splice(0)) this.tell({ kind: "event", event });
  }

  // A new program on the same screen: nothing of the last one's is kept.
  reset() {
    this.events = [];
    this.isPaused = false;
    this.lastText = null;
    this.text.replaceChildren();
    this.setGraphics(false);
    this.onScreen = null;
    this.drawnNumber = 0;
    this.latestNumber = 0;
  }

  startDrawing() {
    const answer = (m) => this.answer(m);
    // ?renderer=webgl or ?renderer=2d in the address: that way of drawing.
    const choice = new URLSearchParams(location.search).get("renderer");
    if (this.canvas.transferControlToOffscreen && typeof Worker === "function") {
      try {
        const worker = new Worker(new URL("./drawing_worker.js", import.meta.url), { type: "module" });
        worker.onmessage = (e) => answer(e.data);
        // The canvas is the worker's from here: a worker that could not load
        // leaves it blank, and says why here.
        worker.onerror = (e) => console.error("page: the drawing worker failed:", e.message);
        const offscreen = this.canvas.transferControlToOffscreen();
        worker.postMessage({ kind: "canvas", canvas: offscreen, renderer: choice }, [offscreen]);
        this.drawing = (m, transfer) => worker.postMessage(m, transfer || []);
        return;
      } catch (e) {
        console.warn("page: the picture is drawn on the page's thread:", e.message);
      }
    }
    const receive = drawingSide(window, (m) => queueMicrotask(() => answer(m)));
    receive({ kind: "canvas", canvas: this.canvas, renderer: choice });
    this.drawing = receive;
  }

  answer(m) {
    if (m.kind === "drawn") {
      for (const indexes of m.spare) this.reuse(indexes);
      // A picture of the program before, drawn before the drawing side heard
      // of this one, is no picture of this one's.
      if (m.generation !== this.generation) return;
      this.drawnNumber = m.number;
      this.settle();
      this.giveBack();
    } else if (m.kind === "renderer") {
      this.renderer = m.renderer;
    } else if (m.kind === "read") {
      const resolve = this.reads.get(m.id);
      this.reads.delete(m.id);
      if (resolve) resolve(m.scaled);
    }
  }

  // --- for the machine ------------------------------------------------------

  setGraphics(on) {
    const appeared = on && !this.graphics;
    if (appeared) this.pictureAppeared();
    this.graphics = on;
    this.canvas.hidden = !on;
    this.text.hidden = on;
    if (!on) this.sent = [];
    this.drawing({ kind: "graphics", on });
    // The program's side has the picture's size for the pointer's motion
    // from its first frame on.
    if (appeared && this.program) {
      const box = this.canvas.getBoundingClientRect();
      const size = { cssWidth: Math.max(1, Math.round(box.width)), cssHeight: Math.max(1, Math.round(box.height)) };
      this.tell({ kind: "size", size });
    }
  }

  // The picture's size in CSS pixels, for the pointer's motion.
  pictureSize() {
    if (!this.box) this.measure();
    return { cssWidth: this.box.cssWidth, cssHeight: this.box.cssHeight };
  }

  visible() {
    return document.visibilityState !== "hidden";
  }

  // A channel between the program's side and the drawing side, so that the
  // drawing side's copy of each picture goes to it straight: the program's
  // end of it, to hand over.
  drawingChannel() {
    if (typeof MessageChannel !== "function") return null;
    const channel = new MessageChannel();
    ++this.generation;
    this.drawnNumber = 0;
    this.drawing({ kind: "program", port: channel.port1, generation: this.generation }, [channel.port1]);
    return channel.port2;
  }

  // A frame from the program's side: { number, machineMs, picture }, the
  // picture (when unlike the one before) in a buffer handed over, with the
  // one for the drawing side when no channel took it there.
  frameArrived(m) {
    const p = m.picture;
    if (p) {
      const kept = { indexes: p.indexes, colours: p.colours, width: p.width, height: p.height, number: p.number };
      if (p.lent) this.show(kept, p.lent);
      else this.keep(kept);
    }
    this.frameShown(m.number, m.machineMs);
    this.giveBack();
  }

  // A picture made on the page: width x height colour indexes and 256
  // colours of three bytes, copied.
  picture(indexes, width, height, colours, number) {
    const own = (a) => Uint8Array.from(a);
    this.show({ indexes: own(indexes), colours: own(colours), width, height, number }, own(indexes));
  }

  // A picture the page keeps, shown at the next animation frame (a newer one
  // before that takes its place); `lent` is the drawing side's copy.
  show(p, lent) {
    this.keep(p);
    this.drawing({ kind: "picture", picture: { ...p, indexes: lent } }, [lent.buffer]);
  }

  keep(p) {
    this.sent.push(p);
    // Pictures the drawing side passed over are never drawn.
    if (this.sent.length > 8) for (const old of this.sent.splice(0, this.sent.length - 8)) this.reuse(old.indexes);
    this.settle();
  }

  // The pictures up to the one the drawing side said it drew are let go of,
  // that one kept as the one on show. The drawing side has the program's
  // pictures straight from it, so it may tell of one before the page has it.
  settle() {
    while (this.sent.length && this.sent[0].number <= this.drawnNumber) {
      const p = this.sent.shift();
      if (p.number !== this.drawnNumber) {
        this.reuse(p.indexes);
      } else {
        if (this.onScreen) this.reuse(this.onScreen.indexes);
        this.onScreen = p;
      }
    }
  }

  // The buffer of a picture nobody here holds any longer: it serves the
  // program's side again.
  reuse(indexes) {
    if (this.program) this.returning.push(indexes);
  }

  // A few at a time: each message costs the page's thread more than its
  // buffers do.
  giveBack() {
    if (this.returning.length < RETURN_BATCH) return;
    const buffers = this.returning;
    this.returning = [];
    this.tell(
      { kind: "spare", buffers },
      buffers.map((b) => b.buffer),
    );
  }

  // Every frame the machine shows, sent or left standing, is announced with
  // its number and its time on the machine's clock; latest() is its picture.
  frameShown(number, machineMs) {
    this.latestNumber = number;
    window.dispatchEvent(new CustomEvent("korvel-frame", { detail: { number, machineMs } }));
  }

  // The program stands still in its wait, paused: the frame announced last
  // is the one that stays.
  holding() {
    window.dispatchEvent(new CustomEvent("korvel-held", { detail: { number: this.latestNumber } }));
  }

  // The picture of the frame announced last (its `number` is the frame that
  // brought it), as the machine sent it; the page's, not to be changed, and
  // to be read at once: its buffer serves a later picture once the page lets
  // go of it.
  latest() {
    return this.sent.length ? this.sent[this.sent.length - 1] : this.onScreen;
  }

  // The frame announced last, for scripts outside the page (README, the
  // page's interface): { number, width, height, indexes, palette, rgb }, all
  // copies the caller keeps. Called in a korvel-frame event's listener it is
  // that event's frame, although the canvas shows it only at the browser's
  // next animation frame, drawn by a worker; null before a program's first
  // picture.
  frame() {
    const p = this.latest();
    if (!p) return null;
    const rgb = new Uint8Array(p.width * p.height * 3);
    for (let i = 0; i < p.width * p.height; ++i) {
      const c = p.indexes[i] * 3;
      rgb[i * 3] = p.colours[c];
      rgb[i * 3 + 1] = p.colours[c + 1];
      rgb[i * 3 + 2] = p.colours[c + 2];
    }
    return {
      number: this.latestNumber,
      width: p.width,
      height: p.height,
      indexes: p.indexes.slice(0, p.width * p.height),
      palette: p.colours.slice(),
      rgb,
    };
  }

  // The scaled picture as the canvas has it, RGBA rows top to bottom, for
  // checks of its crispness: a promise of { number, renderer, width, height,
  // rgba }, `number` the frame that brought the picture on the canvas (which
  // can be older than the frame announced last), or of null before one.
  readScaled() {
    const id = ++this.nextRead;
    return new Promise((resolve) => {
      this.reads.set(id, resolve);
      this.drawing({ kind: "read", id });
    });
  }

  measure(entry) {
    const ratio = window.devicePixelRatio || 1;
    let css, device;
    if (entry) {
      css = entry.contentRect;
      const d = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      device = d ? { width: d.inlineSize, height: d.blockSize } : null;
    } else {
      css = this.canvas.getBoundingClientRect();
    }
    device = device || { width: Math.round(css.width * ratio), height: Math.round(css.height * ratio) };
    this.box = {
      width: Math.max(1, device.width),
      height: Math.max(1, device.height),
      cssWidth: Math.max(1, Math.round(css.width)),
      cssHeight: Math.max(1, Math.round(css.height)),
    };
    this.drawing({ kind: "size", box: { width: this.box.width, height: this.box.height } });
    this.tell({ kind: "size", size: this.pictureSize() });
  }

  // The text screen: columns x rows cells of four bytes (glyph, foreground,
  // background, blink) and the 16 colours as 0xRRGGBB.
  showText(screen) {
    this.lastText = screen;
    const colour = (i) => "#" + screen.colours[i].toString(16).padStart(6, "0");
    const rows = document.createElement("div");
    rows.className = "rows";
    for (let r = 0; r < screen.rows; ++r) {
      const row = document.createElement("div");
      let run = null,
        runKey = "";
      for (let c = 0; c < screen.columns; ++c) {
        const at = (r * screen.columns + c) * 4;
        const glyph = CP437[screen.cells[at]];
        const key = screen.cells[at + 1] + "/" + screen.cells[at + 2] + "/" + screen.cells[at + 3];
        if (!run || key !== runKey) {
          run = document.createElement("span");
          run.style.color = colour(screen.cells[at + 1]);
          run.style.backgroundColor = colour(screen.cells[at + 2]);
          if (screen.cells[at + 3]) run.className = "blink";
          run.textContent = "";
          row.appendChild(run);
          runKey = key;
        }
        run.textContent += glyph;
      }
      rows.appendChild(row);
    }
    this.text.replaceChildren(rows);
    this.text.style.backgroundColor = colour(0);
    this.fitText();
  }

  // --- the page's events ---------------------------------------------------

  queue(event) {
    if (this.isPaused && event.kind !== EVENT.resized) return;
    if (this.program) {
      this.tell({ kind: "event", event });
      return;
    }
    this.events.push(event);
    if (this.events.length > QUEUE_LIMIT) this.events.splice(0, this.events.length - QUEUE_LIMIT);
  }

  // The picture appears: the pointer resting over it, or not yet seen, has
  // to leave it before it can come onto it.
  pictureAppeared() {
    let under = true;
    if (this.pointerAt) {
      this.canvas.hidden = false;
      const box = this.canvas.getBoundingClientRect();
      const { x, y } = this.pointerAt;
      under = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
    }
    this.pointer = { mustLeave: under, enteredAt: null, armed: false };
    this.dropPendingPress();
  }

  // Whether a pointer event on the picture is the program's mouse.
  pointerCounts(e) {
    if (e.pointerType === "touch") return true;
    const p = this.pointer;
    if (p.armed) return true;
    if (p.enteredAt === null || performance.now() - p.enteredAt < POINTER_SETTLE_MS) return false;
    p.armed = true;
    // Where it is now is a starting point, not a motion.
    this.queue({ kind: EVENT.pointerLost });
    return true;
  }

  listen() {
    window.addEventListener("keydown", (e) => {
      const chord = typesText(e.target) ? null : chordOf(e);
      if (chord) {
        e.preventDefault();
        this.keys.chord(e.code);
        window.dispatchEvent(new CustomEvent("korvel-chord", { detail: { action: chord } }));
        return;
      }
      // Tab and Shift+Tab move the focus, and are never the program's.
      if (e.code === "Tab" || this.keyIsThePage(e)) {
        this.keys.pageKey();
        return;
      }
      if (this.graphics && keptFromPage(e)) e.preventDefault();
      // The virtual keyboard repeats a held key by its own timing.
      if (!e.repeat) this.keys.down(e.code);
    });
    window.addEventListener("keyup", (e) => {
      if (this.keys.releasedByThePage(e.code)) return;
      if (e.code === "Tab" || this.keyIsThePage(e)) return;
      this.keys.up(e.code);
    });

    const position = (e) => {
      const box = this.canvas.getBoundingClientRect();
      return { x: Math.round(e.clientX - box.left), y: Math.round(e.clientY - box.top) };
    };
    // Where the pointer is, wherever on the page: the picture appearing
    // under it must not take it for a motion.
    window.addEventListener(
      "pointermove",
      (e) => {
        this.pointerAt = { x: e.clientX, y: e.clientY };
        if (e.target !== this.canvas) this.pointer.mustLeave = false;
      },
      { capture: true, passive: true },
    );
    this.canvas.addEventListener("pointermove", (e) => {
      if (this.pointerCounts(e)) this.queue({ kind: EVENT.pointerMove, ...position(e) });
    });
    // A touch is the left button held while the finger moves, as a mouse
    // would have it; it is on the picture on purpose, so it counts at once.
    this.canvas.addEventListener("pointerdown", (e) => {
      if (!(e.button in BUTTON_BITS)) return;
      const button = BUTTON_BITS[e.button];
      if (e.pointerType === "touch") {
        this.queue({ kind: EVENT.pointerLost });
        this.queue({ kind: EVENT.pointerMove, ...position(e) });
        this.queue({ kind: EVENT.buttonDown, button });
        return;
      }
      const now = performance.now(),
        last = this.lastPress;
      this.lastPress = now;
      // The click that gives the picture the keys is the page's, as the
      // click that gives a window the focus is the window system's.
      if (document.activeElement !== this.canvas.parentElement) {
        this.pageButtons.add(button);
        return;
      }
      if (last !== undefined && now - last < DOUBLE_CLICK_MS) {
        // The second press of a double click: neither is the program's.
        this.pageButtons.add(button);
        if (this.pendingPress && !this.pendingPress.released) this.pageButtons.add(this.pendingPress.button);
        this.dropPendingPress();
        return;
      }
      const pending = { button, released: false };
      pending.timer = setTimeout(() => {
        this.pendingPress = null;
        this.queue({ kind: EVENT.buttonDown, button });
        if (pending.released) this.queue({ kind: EVENT.buttonUp, button });
      }, DOUBLE_CLICK_MS);
      this.pendingPress = pending;
    });
    // A button let go outside the picture is still let go.
    window.addEventListener("pointerup", (e) => {
      if (!(e.button in BUTTON_BITS)) return;
      const button = BUTTON_BITS[e.button];
      if (this.pageButtons.delete(button)) return;
      if (this.pendingPress && this.pendingPress.button === button) {
        this.pendingPress.released = true;
        return;
      }
      this.queue({ kind: EVENT.buttonUp, button });
    });
    this.canvas.addEventListener("pointerenter", (e) => {
      if (e.pointerType !== "touch" && !this.pointer.mustLeave) {
        this.pointer.enteredAt = performance.now();
        this.pointer.armed = false;
      }
      this.queue({ kind: EVENT.pointerLost });
    });
    this.canvas.addEventListener("pointerleave", () => {
      this.pointer = { mustLeave: false, enteredAt: null, armed: false };
      this.queue({ kind: EVENT.pointerLost });
    });
    this.canvas.addEventListener("contextmenu", (e) => e.preventDefault());

    window.addEventListener("focus", () => this.queue({ kind: EVENT.focusGained }));
    // Nothing is composed for a page nobody can see.
    document.addEventListener("visibilitychange", () => this.tell({ kind: "visible", on: this.visible() }));
    window.addEventListener("blur", () => this.queue({ kind: EVENT.focusLost }));

    new ResizeObserver(() => {
      this.queue({ kind: EVENT.resized });
      this.fitText();
    }).observe(this.canvas.parentElement);
    // The canvas gets as many pixels as the screen shows of it.
    new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (!entry.contentRect.width || !entry.contentRect.height) return;
      this.measure(entry);
    }).observe(this.canvas);
  }

  dropPendingPress() {
    if (this.pendingPress) clearTimeout(this.pendingPress.timer);
    this.pendingPress = null;
  }

  // The text screen fills the picture's place: each row a 25th of its height
  // (or whatever the rows are), the glyphs as tall as the rows allow and
  // narrowed or widened to fill the width, as on the display of the time.
  fitText() {
    const screen = this.lastText;
    const rows = this.text.firstElementChild;
    if (!screen || !rows) return;
    const box = this.text.parentElement.getBoundingClientRect();
    if (!box.width || !box.height) return;
    const lineHeight = box.height / screen.rows;
    const fontSize = lineHeight / 1.2;
    rows.style.fontSize = fontSize + "px";
    rows.style.lineHeight = lineHeight + "px";
    rows.style.transform = "none";
    const natural = rows.offsetWidth || 1;
    rows.style.transform = `scaleX(${box.width / natural})`;
  }
}
