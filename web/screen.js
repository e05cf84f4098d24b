// The page's side of the virtual PC's canvas front end (pc/canvas.cpp): it
// draws the frames the machine composes into the canvas, shows the text
// screen in the same place when the program returns to text mode, and keeps
// the page's keyboard, pointer and focus events until the program takes
// them, which it does while it waits for the retrace.
"use strict";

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

// The kinds of event, as pc::PageEvent numbers them.
const EVENT = {
  keyDown: 1,
  keyUp: 2,
  pointerMove: 3,
  buttonDown: 4,
  buttonUp: 5,
  pointerLost: 6,
  focusGained: 7,
  focusLost: 8,
  resized: 9,
};

// The mouse driver's button bits for the page's button numbers.
const BUTTON_BITS = { 0: 1, 1: 4, 2: 2 };

// Keys whose default action would scroll the page or move the focus while a
// demo runs; the rest (shortcuts among them) keep theirs.
const KEPT_FROM_PAGE = new Set([
  "Space", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp", "PageDown",
  "Home", "End", "Tab", "Backspace", "Quote", "Slash",
]);

// Events beyond this many, waiting for a program that no longer takes them,
// are dropped, oldest first.
const QUEUE_LIMIT = 1024;

class KorvelScreen {
  constructor(canvas, text) {
    this.canvas = canvas;
    this.text = text;
    this.context = canvas.getContext("2d", { alpha: false });
    this.events = [];
    this.graphics = false;
    this.lastText = null;
    // The page's own keys (its controls, its form, its shortcuts): true for
    // a key event the program must not have.
    this.keyIsThePage = () => false;
    // While paused the program hears nothing.
    this.paused = false;
    this.listen();
  }

  // A new program on the same screen: nothing of the last one's is kept.
  reset() {
    this.events = [];
    this.paused = false;
    this.lastText = null;
    this.text.replaceChildren();
    this.setGraphics(false);
  }

  // --- for the machine ------------------------------------------------------

  setGraphics(on) {
    this.graphics = on;
    this.canvas.hidden = !on;
    this.text.hidden = on;
    if (on) this.canvasSize();
  }

  // The canvas's size in its own pixels and in CSS pixels. The canvas gets as
  // many pixels as the screen shows of it; a change clears it, and the
  // machine draws the whole picture again.
  canvasSize() {
    const box = this.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
    return {
      width, height,
      cssWidth: Math.max(1, Math.round(box.width)),
      cssHeight: Math.max(1, Math.round(box.height)),
    };
  }

  visible() {
    return document.visibilityState !== "hidden";
  }

  draw(image, x, y, width, height) {
    this.context.putImageData(image, 0, 0, x, y, width, height);
  }

  // Every frame the machine shows, drawn or left standing, is announced
  // with its number, while the canvas holds it.
  frameShown(number) {
    window.dispatchEvent(new CustomEvent("korvel-frame", { detail: { number } }));
  }

  takeEvents(max) {
    return this.events.splice(0, max);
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
      let run = null, runKey = "";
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
    if (this.paused && event.kind !== EVENT.resized) return;
    this.events.push(event);
    if (this.events.length > QUEUE_LIMIT) this.events.splice(0, this.events.length - QUEUE_LIMIT);
  }

  listen() {
    window.addEventListener("keydown", (e) => {
      if (this.keyIsThePage(e)) return;
      if (this.graphics && KEPT_FROM_PAGE.has(e.code) && !e.ctrlKey && !e.metaKey && !e.altKey)
        e.preventDefault();
      // The virtual keyboard repeats a held key by its own timing.
      if (!e.repeat) this.queue({ kind: EVENT.keyDown, code: e.code });
    });
    window.addEventListener("keyup", (e) => {
      if (!this.keyIsThePage(e)) this.queue({ kind: EVENT.keyUp, code: e.code });
    });

    const position = (e) => {
      const box = this.canvas.getBoundingClientRect();
      return { x: Math.round(e.clientX - box.left), y: Math.round(e.clientY - box.top) };
    };
    // A touch is the left button held while the finger moves, as a mouse
    // would have it.
    this.canvas.addEventListener("pointermove", (e) => {
      this.queue({ kind: EVENT.pointerMove, ...position(e) });
    });
    this.canvas.addEventListener("pointerdown", (e) => {
      if (e.pointerType === "touch") {
        this.queue({ kind: EVENT.pointerLost });
        this.queue({ kind: EVENT.pointerMove, ...position(e) });
      }
      if (e.button in BUTTON_BITS)
        this.queue({ kind: EVENT.buttonDown, button: BUTTON_BITS[e.button] });
    });
    // A button let go outside the picture is still let go.
    window.addEventListener("pointerup", (e) => {
      if (e.button in BUTTON_BITS)
        this.queue({ kind: EVENT.buttonUp, button: BUTTON_BITS[e.button] });
    });
    this.canvas.addEventListener("pointerenter", () => this.queue({ kind: EVENT.pointerLost }));
    this.canvas.addEventListener("pointerleave", () => this.queue({ kind: EVENT.pointerLost }));
    this.canvas.addEventListener("contextmenu", (e) => e.preventDefault());

    window.addEventListener("focus", () => this.queue({ kind: EVENT.focusGained }));
    window.addEventListener("blur", () => this.queue({ kind: EVENT.focusLost }));

    new ResizeObserver(() => {
      this.queue({ kind: EVENT.resized });
      this.fitText();
    }).observe(this.canvas.parentElement);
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

window.KorvelScreen = KorvelScreen;
