// The page's side of the virtual PC's canvas front end
// (pc/front_ends/canvas): it shows the frames the machine composes, colour
// indexes and palette, scaled crisply on the browser's animation frames;
// shows the text screen in the same place when the program returns to text
// mode; and keeps the page's keyboard, pointer and focus events until the
// program takes them, which it does while it waits for the retrace.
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

// Keys whose default action would scroll the page while a demo runs; the
// rest (shortcuts among them) keep theirs. Tab is never among them: it is
// always the page's, and moves the focus out of the picture.
const KEPT_FROM_PAGE = new Set([
  "Space", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp", "PageDown",
  "Home", "End", "Backspace", "Quote", "Slash",
]);

// Events beyond this many, waiting for a program that no longer takes them,
// are dropped, oldest first.
const QUEUE_LIMIT = 1024;

// Buffers of pictures let go of (by the page, or given back by the drawing
// side), kept for the next pictures: making a buffer costs more than filling it.
const SPARE_PICTURES = 8;

// The drawing side: the pictures the machine sent, each shown once on the
// browser's next animation frame, the newest in place of one still waiting.
// It runs in a worker that owns the canvas when the browser can hand it one,
// so that scaling and showing the picture costs the page's own thread
// nothing; otherwise on the page's thread. `reply(message, transfer)`
// answers the page. A picture's indexes come in a buffer of the page's, lent:
// each goes back (with a "drawn") once no picture held here uses it, so that
// a picture crosses without being copied on the way or made anew.
function drawingSide(scope, reply) {
  "use strict";
  // The crisp scale: every emulated pixel is first made a whole number of
  // pixels wide and tall (the same for every pixel, so no column comes out
  // wider than another), enough that the rest only shrinks, and that picture is
  // brought to the canvas's size with linear filtering, which blends only where
  // two pixels meet, over at most one canvas pixel.
  function wholeFactor(source, target) {
    return Math.max(1, Math.ceil(target / source));
  }

  // Colour indexes and palette as textures; the fragment shader looks the
  // colours up and scales. The four pixels a canvas pixel may fall between
  // are looked up before blending: indexes cannot be blended.
  const VERTEX_SHADER = `#version 300 es
  in vec2 corner;
  void main() { gl_Position = vec4(corner, 0.0, 1.0); }`;
  const FRAGMENT_SHADER = `#version 300 es
  precision highp float;
  precision highp int;
  uniform highp usampler2D indexes;
  uniform sampler2D palette;
  uniform ivec2 source;
  uniform ivec2 factor;
  uniform vec2 target;
  out vec4 colour;

  // Along one axis: the two emulated pixels a canvas pixel centre lies
  // between in the enlarged picture, and the weight of the second.
  void taps(float centre, int size, int k, float canvas, out int first, out int second,
            out float weight) {
    int enlarged = size * k;
    float at = max(centre * float(enlarged) / canvas - 0.5, 0.0);
    int i = int(floor(at));
    weight = at - float(i);
    if (i >= enlarged - 1) { i = enlarged - 1; weight = 0.0; }
    first = i / k;
    second = (i + 1) / k;
    if (weight == 0.0 || second == first) { second = first; weight = 0.0; }
  }

  vec3 lookup(int x, int y) {
    uint index = texelFetch(indexes, ivec2(x, y), 0).r;
    return texelFetch(palette, ivec2(int(index), 0), 0).rgb;
  }

  void main() {
    int x0, x1, y0, y1;
    float wx, wy;
    taps(gl_FragCoord.x, source.x, factor.x, target.x, x0, x1, wx);
    // Canvas rows count from the top, the framebuffer's from the bottom.
    taps(target.y - gl_FragCoord.y, source.y, factor.y, target.y, y0, y1, wy);
    vec3 top = mix(lookup(x0, y0), lookup(x1, y0), wx);
    vec3 bottom = mix(lookup(x0, y1), lookup(x1, y1), wx);
    colour = vec4(mix(top, bottom, wy), 1.0);
  }`;

  class WebGlRenderer {
    constructor(canvas, gl) {
      this.kind = "webgl";
      this.canvas = canvas;
      this.gl = gl;
      this.setUp();
      // Told when a lost context came back: the textures are new and empty.
      this.restored = () => {};
      canvas.addEventListener("webglcontextlost", (e) => e.preventDefault());
      canvas.addEventListener("webglcontextrestored", () => {
        this.setUp();
        this.restored();
      });
    }

    setUp() {
      const gl = this.gl;
      const shader = (type, text) => {
        const s = gl.createShader(type);
        gl.shaderSource(s, text);
        gl.compileShader(s);
        if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
        return s;
      };
      const program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER, VERTEX_SHADER));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER, FRAGMENT_SHADER));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
      gl.useProgram(program);
      this.uniforms = {};
      for (const name of ["indexes", "palette", "source", "factor", "target"])
        this.uniforms[name] = gl.getUniformLocation(program, name);
      const corners = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, corners);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
      const at = gl.getAttribLocation(program, "corner");
      gl.enableVertexAttribArray(at);
      gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
      const texture = (unit) => {
        const t = gl.createTexture();
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, t);
        for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, p, gl.NEAREST);
        for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, p, gl.CLAMP_TO_EDGE);
        return t;
      };
      texture(0);
      texture(1);
      gl.uniform1i(this.uniforms.indexes, 0);
      gl.uniform1i(this.uniforms.palette, 1);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
      this.size = null;
      this.colours = new Uint8Array(768);
      this.hasColours = false;
    }

    // A new picture: its indexes, and its colours if they changed.
    changed(p) {
      const gl = this.gl;
      gl.activeTexture(gl.TEXTURE0);
      if (!this.size || this.size.width !== p.width || this.size.height !== p.height) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8UI, p.width, p.height, 0, gl.RED_INTEGER, gl.UNSIGNED_BYTE, p.indexes);
        this.size = { width: p.width, height: p.height };
        gl.uniform2i(this.uniforms.source, p.width, p.height);
      } else {
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, p.width, p.height, gl.RED_INTEGER, gl.UNSIGNED_BYTE, p.indexes);
      }
      if (!this.hasColours || !sameBytes(this.colours, p.colours)) {
        this.colours.set(p.colours);
        this.hasColours = true;
        gl.activeTexture(gl.TEXTURE1);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB8, 256, 1, 0, gl.RGB, gl.UNSIGNED_BYTE, this.colours);
      }
    }

    draw(p, width, height) {
      const gl = this.gl;
      if (this.canvas.width !== width || this.canvas.height !== height) {
        this.canvas.width = width;
        this.canvas.height = height;
      }
      gl.viewport(0, 0, width, height);
      gl.uniform2i(this.uniforms.factor, wholeFactor(p.width, width), wholeFactor(p.height, height));
      gl.uniform2f(this.uniforms.target, width, height);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    // Only good in the task that drew: the canvas keeps no picture beyond it.
    read() {
      const gl = this.gl, width = this.canvas.width, height = this.canvas.height;
      const upside = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, upside);
      const rgba = new Uint8Array(upside.length);
      for (let y = 0; y < height; ++y)
        rgba.set(upside.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
      return { width, height, rgba };
    }
  }

  // Without WebGL: the picture drawn once at the whole factor's size, which
  // the browser's compositor then brings to the canvas's place on the page.
  class CanvasRenderer {
    constructor(canvas) {
      this.kind = "2d";
      this.canvas = canvas;
      this.context = canvas.getContext("2d", { alpha: false });
      this.small = new OffscreenCanvas(1, 1);
      this.smallContext = this.small.getContext("2d", { alpha: false });
      this.image = null;
    }

    changed(p) {
      if (!this.image || this.image.width !== p.width || this.image.height !== p.height) {
        this.small.width = p.width;
        this.small.height = p.height;
        this.image = new ImageData(p.width, p.height);
      }
      const words = new Uint32Array(256);
      for (let i = 0; i < 256; ++i)
        words[i] = 0xff000000 | (p.colours[i * 3 + 2] << 16) | (p.colours[i * 3 + 1] << 8) | p.colours[i * 3];
      const out = new Uint32Array(this.image.data.buffer);
      for (let i = 0; i < p.width * p.height; ++i) out[i] = words[p.indexes[i]];
      this.smallContext.putImageData(this.image, 0, 0);
    }

    draw(p, width, height) {
      const w = p.width * wholeFactor(p.width, width), h = p.height * wholeFactor(p.height, height);
      if (this.canvas.width !== w || this.canvas.height !== h) {
        this.canvas.width = w;
        this.canvas.height = h;
      }
      this.context.imageSmoothingEnabled = false;
      this.context.drawImage(this.small, 0, 0, w, h);
    }

    read() {
      const { width, height } = this.canvas;
      return { width, height, rgba: this.context.getImageData(0, 0, width, height).data };
    }
  }

  // `choice`: "webgl" or "2d" to have that one whatever it costs.
  function makeRenderer(canvas, choice) {
    // WebGL drawn without a graphics card costs more than the canvas's own
    // drawing: the browser reads every picture back.
    const gl = choice === "2d" ? null : canvas.getContext("webgl2", {
      alpha: false, antialias: false, depth: false, stencil: false, preserveDrawingBuffer: false,
      failIfMajorPerformanceCaveat: choice !== "webgl",
    });
    if (gl) {
      try {
        return new WebGlRenderer(canvas, gl);
      } catch (e) {
        console.warn("page: WebGL cannot draw the picture, the canvas will:", e.message);
      }
    }
    return new CanvasRenderer(canvas);
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  let canvas = null, renderer = null;
  let pending = null, onScreen = null, box = null, graphics = false;
  let scheduled = false, redraw = false;

  // A context the GPU gave back is empty: the picture on show goes in again.
  function restored() {
    if (onScreen) renderer.changed(onScreen);
    redraw = true;
    schedule();
  }

  // Buffers of pictures no longer held here, going back with the next
  // "drawn": one message a frame either way.
  let returning = [];
  function giveBack(p) {
    if (p) returning.push(p.indexes);
  }

  function schedule() {
    if (scheduled) return;
    scheduled = true;
    scope.requestAnimationFrame(draw);
  }

  function draw() {
    scheduled = false;
    if (pending) {
      giveBack(onScreen);
      onScreen = pending;
      pending = null;
      renderer.changed(onScreen);
      redraw = true;
    }
    if (!redraw || !onScreen || !box || !graphics) return;
    redraw = false;
    renderer.draw(onScreen, box.width, box.height);
    reply({ kind: "drawn", number: onScreen.number, spare: returning }, returning.map((b) => b.buffer));
    returning = [];
  }

  return (m) => {
    switch (m.kind) {
    case "canvas":
      canvas = m.canvas;
      renderer = makeRenderer(canvas, m.renderer);
      renderer.restored = restored;
      reply({ kind: "renderer", renderer: renderer.kind });
      break;
    case "graphics":
      graphics = m.on;
      if (!graphics) {
        giveBack(pending);
        pending = null;
      }
      else redraw = true;
      schedule();
      break;
    case "picture":
      giveBack(pending); // passed over
      pending = m.picture;
      schedule();
      break;
    case "size":
      box = m.box;
      redraw = true;
      schedule();
      break;
    case "lose-context": {
      // Tests: the GPU takes the context away, and gives it back.
      const lose = renderer.gl && renderer.gl.getExtension("WEBGL_lose_context");
      if (lose) {
        lose.loseContext();
        scope.setTimeout(() => lose.restoreContext(), 0);
      }
      break;
    }
    case "read":
      // Drawn again and read in the same task: a canvas keeps no picture
      // beyond the task that drew it.
      if (onScreen && box) renderer.draw(onScreen, box.width, box.height);
      reply({
        kind: "read", id: m.id,
        scaled: onScreen && box ? { number: onScreen.number, renderer: renderer.kind, ...renderer.read() } : null,
      });
      break;
    }
  };
}

// Ctrl+Alt and these keys are the page's own (web/recording.js and the
// player's pause), never the program's. A demo ends at any key, so Ctrl, Alt
// and Shift are held back a moment and reach the program late when nothing
// follows, at once when another key of the program's or their own release
// comes first, and never when they were part of one of the page's keys
// (Ctrl+Alt+S, Alt+Enter, Shift+Tab).
const CHORDS = { KeyS: "screenshot", KeyG: "gif", KeyI: "input", KeyP: "pause" };
const MODIFIERS = new Set(["ControlLeft", "ControlRight", "AltLeft", "AltRight", "ShiftLeft", "ShiftRight"]);
const MODIFIER_HOLD_MS = 500;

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

class KorvelScreen {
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
    this.latestNumber = 0;
    // Buffers of pictures let go of, for the next ones.
    this.spare = [];
    this.box = null; // the canvas's size: CSS pixels, device pixels
    this.held = []; // Ctrl, Alt and Shift held back, { code, timer }
    this.swallowed = new Set(); // keys of a chord, down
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
    this.paused = false;
    this.startDrawing();
    this.listen();
  }

  // A new program on the same screen: nothing of the last one's is kept.
  reset() {
    this.events = [];
    this.paused = false;
    this.lastText = null;
    this.text.replaceChildren();
    this.setGraphics(false);
    this.onScreen = null;
    this.latestNumber = 0;
  }

  startDrawing() {
    const answer = (m) => this.answer(m);
    // ?renderer=webgl or ?renderer=2d in the address: that way of drawing.
    const choice = new URLSearchParams(location.search).get("renderer");
    if (this.canvas.transferControlToOffscreen && typeof Worker === "function") {
      try {
        const source = `const receive = (${drawingSide.toString()})(self, (m, t) => self.postMessage(m, t || []));\n` +
                       "self.onmessage = (e) => receive(e.data);";
        const worker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
        worker.onmessage = (e) => answer(e.data);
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
      while (this.sent.length && this.sent[0].number <= m.number) {
        const p = this.sent.shift();
        if (p.number !== m.number) {
          this.reuse(p.indexes);
        } else {
          if (this.onScreen) this.reuse(this.onScreen.indexes);
          this.onScreen = p;
        }
      }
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
    if (on && !this.graphics) this.pictureAppeared();
    this.graphics = on;
    this.canvas.hidden = !on;
    this.text.hidden = on;
    if (!on) this.sent = [];
    this.drawing({ kind: "graphics", on });
  }

  // The picture's size in CSS pixels, for the pointer's motion.
  pictureSize() {
    if (!this.box) this.measure();
    return { cssWidth: this.box.cssWidth, cssHeight: this.box.cssHeight };
  }

  visible() {
    return document.visibilityState !== "hidden";
  }

  // A frame unlike the one before: width x height colour indexes and 256
  // colours of three bytes, in views of the machine's memory. It is shown at
  // the next animation frame; a newer one before that takes its place.
  picture(indexes, width, height, colours, number) {
    const p = { indexes: this.copy(indexes), colours: colours.slice(), width, height, number };
    this.sent.push(p);
    // Pictures the drawing side passed over are never drawn.
    if (this.sent.length > 8) for (const old of this.sent.splice(0, this.sent.length - 8)) this.reuse(old.indexes);
    // The drawing side's copy, in a buffer lent to it.
    const lent = this.copy(indexes);
    this.drawing({ kind: "picture", picture: { ...p, indexes: lent } }, [lent.buffer]);
  }

  // The indexes in a buffer of their own: a spare one, or a new one.
  copy(indexes) {
    let b = this.spare.pop();
    if (!b || b.length !== indexes.length) b = new Uint8Array(indexes.length);
    b.set(indexes);
    return b;
  }

  // The buffer of a picture nobody here holds any longer: it serves again.
  reuse(indexes) {
    if (this.spare.length < SPARE_PICTURES) this.spare.push(indexes);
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
      number: this.latestNumber, width: p.width, height: p.height,
      indexes: p.indexes.slice(0, p.width * p.height), palette: p.colours.slice(), rgb,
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
      if (e.code in CHORDS && e.ctrlKey && e.altKey && !e.metaKey && !e.shiftKey && !typesText(e.target)) {
        e.preventDefault();
        if (!e.repeat) this.pageKey(e);
        this.swallowed.add(e.code);
        window.dispatchEvent(new CustomEvent("korvel-chord", { detail: { action: CHORDS[e.code] } }));
        return;
      }
      // Tab and Shift+Tab move the focus, and are never the program's.
      if (e.code === "Tab" || this.keyIsThePage(e)) {
        this.pageKey(e);
        return;
      }
      if (this.graphics && KEPT_FROM_PAGE.has(e.code) && !e.ctrlKey && !e.metaKey && !e.altKey)
        e.preventDefault();
      // The virtual keyboard repeats a held key by its own timing.
      if (!e.repeat) this.keyDown(e);
    });
    window.addEventListener("keyup", (e) => {
      if (this.swallowed.delete(e.code)) return;
      if (e.code === "Tab" || this.keyIsThePage(e)) {
        this.pageKey(e);
        return;
      }
      this.keyUp(e);
    });

    const position = (e) => {
      const box = this.canvas.getBoundingClientRect();
      return { x: Math.round(e.clientX - box.left), y: Math.round(e.clientY - box.top) };
    };
    // Where the pointer is, wherever on the page: the picture appearing
    // under it must not take it for a motion.
    window.addEventListener("pointermove", (e) => {
      this.pointerAt = { x: e.clientX, y: e.clientY };
      if (e.target !== this.canvas) this.pointer.mustLeave = false;
    }, { capture: true, passive: true });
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
      const now = performance.now(), last = this.lastPress;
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

  // A key of the page's: the modifiers held back for the program were part
  // of it (Shift of Shift+Tab, Alt of Alt+Enter, Ctrl and Alt of a chord),
  // so the program never has them.
  pageKey(e) {
    if (e.type !== "keydown") return;
    for (const h of this.held) {
      clearTimeout(h.timer);
      this.swallowed.add(h.code);
    }
    this.held = [];
  }

  keyDown(e) {
    if (MODIFIERS.has(e.code)) {
      if (this.held.some((h) => h.code === e.code)) return;
      const timer = setTimeout(() => this.deliverHeld(), MODIFIER_HOLD_MS);
      this.held.push({ code: e.code, timer });
      return;
    }
    this.deliverHeld();
    this.queue({ kind: EVENT.keyDown, code: e.code });
  }

  keyUp(e) {
    this.deliverHeld();
    this.queue({ kind: EVENT.keyUp, code: e.code });
  }

  deliverHeld() {
    for (const h of this.held) {
      clearTimeout(h.timer);
      this.queue({ kind: EVENT.keyDown, code: h.code });
    }
    this.held = [];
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
