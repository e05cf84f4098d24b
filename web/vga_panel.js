// The inspector panel: what the virtual PC's VGA holds while a program runs.
// The four planes as pictures (each page's area marked, the displayed and
// the drawn page named), the DAC's 256 colours, the register files with
// their meaning, the timing they make, the beam, and the port writes of the
// last frame. Every value comes from the machine's one snapshot
// (pc/diagnostics/vga_watch.h), the JSON that KORVEL_INSPECT writes natively.
//
// The panel registers itself with the player (web/player.js), its toggle
// in the player's bar. It watches the machine only while open: closed, it
// costs the program nothing. The machine runs on the program's side
// (web/program.js), which takes the snapshots and sends them here.
import { DAC_TO_8_BITS } from "./machine_codes.js";
import { player, run } from "./player.js";
import { indexedPng, zip } from "./picture_files.js";
import { download } from "./recording.js";
// Snapshots while open, at most this often (at a frame, or on a timer
// while no frames come, as when the program is paused).
const INTERVAL_MS = 500;
// CSS pixels for a plane byte across and down: a byte of a 256-colour
// plane is one of four pixels side by side, so a plane is shown widened.
const PLANE_SCALE = { x: 2, y: 1 };
const DAC_CELL = 14; // CSS pixels of one colour in the grid

const hex = (v, digits = 2) => v.toString(16).toUpperCase().padStart(digits, "0");
const el = (tag, props = {}, ...children) => {
  const e = document.createElement(tag);
  Object.assign(e, props);
  e.append(...children);
  return e;
};
// A DAC entry's colour as the machine's captures have it.
const dacRgb = (c) => c.map((v) => DAC_TO_8_BITS[v & 63]);

// The panel changes only what changed: a new text or a new row costs the
// page's thread a new layout of what holds it, a table made anew that of
// the whole of it.
const setText = (node, text) => {
  if (node.textContent !== text) node.textContent = text;
};
// `parent`'s children made `count` long with `make`, each filled by `fill`.
const fillChildren = (parent, count, make, fill) => {
  while (parent.children.length > count) parent.lastElementChild.remove();
  while (parent.children.length < count) parent.append(make());
  for (let i = 0; i < count; ++i) fill(parent.children[i], i);
};

class KorvelInspector {
  constructor() {
    this.module = null;
    this.registerFields = null;
    this.isOpen = false;
    this.last = null; // the latest snapshot: { json, data, planes }
    this.lastAt = -Infinity;
    // Snapshots asked for and not yet come: the timer asks for no more.
    this.waiting = 0;
    this.timer = null;
    this.dacIndex = 0;
    this.build();
    window.addEventListener("korvel-frame", () => this.tick());
  }

  // --- the machine ------------------------------------------------------

  // `module`: the running program (web/program_link.js's RunningProgram).
  attach(module) {
    if (!module || this.module === module) return;
    this.module = module;
    // The registers' bit fields by name, from the machine, once.
    this.registerFields = null;
    this.fieldsAsked = module.fields().then((fields) => {
      if (this.module === module) this.registerFields = fields;
    });
    if (this.isOpen) this.watch(true);
  }

  watch(on) {
    if (this.module) this.module.watch(on);
  }

  // A promise of the snapshot: { json (the text), data (parsed), planes
  // (4 x 64 KiB), layout (the library's pages, when the program is
  // korvel's) }, or of null before the machine is there. Taken now, or with
  // `frame` as the first frame from that one on is shown.
  async snapshot({ frame } = {}) {
    if (!this.module) return null;
    const snap = await this.module.snapshot(frame === undefined ? {} : { frame });
    if (!snap) return null;
    return { json: snap.json, data: JSON.parse(snap.json), planes: snap.planes, layout: snap.layout };
  }

  fields() {
    return this.registerFields;
  }

  open(on = true) {
    if (this.isOpen === on) return;
    this.isOpen = on;
    if (this.toggle) {
      this.panel.hidden = !on;
      if (this.wrapper) this.wrapper.hidden = !on;
      this.toggle.setAttribute("aria-expanded", String(on));
    }
    this.watch(on);
    clearInterval(this.timer);
    this.timer = null;
    if (on) {
      this.timer = setInterval(() => {
        if (!this.waiting && performance.now() - this.lastAt >= INTERVAL_MS) this.refresh();
      }, INTERVAL_MS);
      this.refresh();
    }
  }

  tick() {
    if (this.isOpen && !this.waiting && performance.now() - this.lastAt >= INTERVAL_MS) this.refresh({ inView: true });
  }

  // A new snapshot, shown (a promise, kept once it is): taken now, or with
  // `frame` as that frame is shown. The timer's refreshes show only the
  // parts in view, and take no snapshot while none is: a panel scrolled out
  // of sight costs the page nothing.
  async refresh({ inView = false, frame } = {}) {
    this.lastAt = performance.now();
    // The first snapshot is shown whole.
    const parts = inView && this.last ? this.seen : null;
    if (parts && !parts.size) return;
    const module = this.module;
    ++this.waiting;
    let snap;
    try {
      snap = await this.snapshot({ frame });
      if (this.fieldsAsked) await this.fieldsAsked;
    } finally {
      --this.waiting;
    }
    if (!snap || module !== this.module) return;
    this.previous = this.last;
    this.last = snap;
    this.lastAt = performance.now();
    this.render(snap, parts);
  }

  // --- the panel --------------------------------------------------------

  build() {
    // The parts in view (IntersectionObserver), by their render routine.
    this.seen = new Set();
    const watcher =
      typeof IntersectionObserver === "function"
        ? new IntersectionObserver((entries) => {
            for (const e of entries) {
              if (e.isIntersecting) this.seen.add(e.target.dataset.part);
              else this.seen.delete(e.target.dataset.part);
            }
            // A part that comes into view shows the latest snapshot at once.
            if (this.last && entries.some((e) => e.isIntersecting)) this.render(this.last, this.seen);
          })
        : null;
    let parts = 0;
    const section = (title, ...content) => {
      const part = el("section", { className: "inspector-part" }, el("h3", { textContent: title }), ...content);
      part.dataset.part = ["when", "dac", "timing", "planes", "registers", "groups", "log"][parts++];
      if (watcher) watcher.observe(part);
      else this.seen.add(part.dataset.part);
      return part;
    };
    const wide = (part) => {
      part.classList.add("inspector-wide");
      return part;
    };

    this.when = el("dl", { className: "inspector-facts" });
    this.planes = el("div", { className: "inspector-planes" });
    this.pages = el("p", { className: "inspector-pages" });
    this.dac = el("canvas", {
      className: "inspector-dac",
      width: 16 * DAC_CELL,
      height: 16 * DAC_CELL,
      tabIndex: 0,
    });
    this.dac.setAttribute("role", "img");
    this.dac.setAttribute("aria-label", "The DAC's 256 colours; arrow keys choose one");
    this.dacValue = el("output", { className: "inspector-dac-value" });
    this.dacValue.setAttribute("aria-live", "polite");
    this.timing = el("dl", { className: "inspector-facts" });
    this.exportButton = el("button", {
      type: "button",
      className: "inspector-export",
      textContent: "Save this snapshot",
    });
    this.exportButton.title =
      "The snapshot's JSON and its four planes as PNG files, as KORVEL_INSPECT writes them, in a ZIP file";
    this.exportButton.addEventListener("click", () => this.saveSnapshot());
    this.registers = el("div", { className: "inspector-registers" });
    this.groups = el("table", { className: "inspector-table" });
    this.log = el("ol", { className: "inspector-log", tabIndex: 0 });
    // It scrolls: the keys can scroll it too.
    this.log.setAttribute("aria-label", "The last port writes, oldest first");

    this.panel = el(
      "div",
      { className: "korvel-inspector", hidden: true },
      wide(
        el(
          "div",
          { className: "inspector-head" },
          el("h2", { className: "inspector-title", textContent: "VGA inspector" }),
          this.exportButton,
        ),
      ),
      section("Frame and beam", this.when),
      section("DAC", this.dac, this.dacValue),
      section("Timing", this.timing),
      wide(section("Planes", this.pages, this.planes)),
      wide(section("Registers", this.registers)),
      section("Port writes of the last frame", this.groups),
      section("The last port writes", this.log),
    );
    this.panel.setAttribute("role", "region");
    this.panel.setAttribute("aria-label", "VGA inspector");

    const choose = (index) => {
      this.dacIndex = (index + 256) % 256;
      this.showDacValue();
      this.drawDac();
    };
    const chooseAt = (e) => {
      const box = this.dac.getBoundingClientRect();
      const x = Math.floor(((e.clientX - box.left) / box.width) * 16);
      const y = Math.floor(((e.clientY - box.top) / box.height) * 16);
      if (x >= 0 && x < 16 && y >= 0 && y < 16) choose(y * 16 + x);
    };
    // The pointer over a colour chooses it; a finger has no pointer over
    // anything, and chooses by its touch.
    this.dac.addEventListener("pointermove", chooseAt);
    this.dac.addEventListener("pointerdown", chooseAt);
    this.dac.addEventListener("keydown", (e) => {
      const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16 }[e.code];
      if (step === undefined) return;
      e.preventDefault();
      // The program must not take the keys meant for the panel.
      e.stopPropagation();
      choose(this.dacIndex + step);
    });
  }

  // In the player's aside, with its button in the player's bar; shut until
  // asked for.
  place() {
    this.toggle = el("button", { type: "button", className: "inspector-toggle", textContent: "Inspector" });
    this.toggle.setAttribute("aria-expanded", "false");
    this.toggle.setAttribute("aria-controls", "korvel-inspector");
    this.panel.id = "korvel-inspector";
    this.panel.hidden = true;
    this.toggle.addEventListener("click", () => this.open(!this.isOpen));
    this.wrapper = player.registerPanel("Inspector", this.panel);
    this.wrapper.hidden = true;
    document.getElementById("fullscreen").before(this.toggle);
    // Fullscreen hides the button (vga_panel.css); the focus it had stays in
    // the bar, where keys are the page's, rather than falling to the page,
    // whose keys are the program's.
    document.addEventListener("fullscreenchange", () => {
      if (document.fullscreenElement && document.activeElement === this.toggle)
        document.getElementById("fullscreen").focus({ preventScroll: true });
    });
    if (player.module) this.attach(player.module);
    player.on("start", () => this.attach(player.module));
    player.on("pause", () => this.isOpen && this.refresh());
    player.on("end", () => this.isOpen && this.refresh());
  }

  // Every part, or those of `parts` (the ones in view).
  render(snap, parts = null) {
    const s = snap.data,
      show = (part) => !parts || parts.has(part);
    if (show("when")) this.renderWhen(s);
    if (show("planes")) this.renderPlanes(s, snap.planes, snap.layout);
    if (show("dac")) {
      this.drawDac();
      this.showDacValue();
    }
    if (show("timing")) this.renderTiming(s);
    if (show("registers")) this.renderRegisters(s);
    if (show("groups") || show("log")) this.renderWrites(s);
  }

  facts(list, rows) {
    if (list.children.length !== rows.length * 2) list.replaceChildren(...rows.flatMap(() => [el("dt"), el("dd")]));
    rows.forEach(([term, value], i) => {
      setText(list.children[i * 2], term);
      setText(list.children[i * 2 + 1], String(value));
    });
  }

  renderWhen(s) {
    this.facts(this.when, [
      ["frame", s.frame],
      ["machine time", `${(s.time_ps / 1e12).toFixed(6)} s`],
      ["beam line", `${s.beam_line}${s.in_retrace ? " (vertical retrace)" : ""}`],
      ["video mode", hex(s.video_mode)],
    ]);
  }

  // The pages: the library's when the program is korvel's (its page size
  // and numbering, page 3 being page 0 where four do not fit), else the
  // machine's areas of one picture's size. The displayed one is the page
  // the latched start address begins.
  pagesOf(s, layout) {
    const pages = s.pages;
    if (!layout) {
      const list = [];
      for (let page = 0; page < pages.count; ++page) list.push({ page, offset: page * pages.page_bytes, same: null });
      return { bytes: pages.page_bytes, list, displayed: pages.displayed, drawn: pages.drawn, library: false };
    }
    const list = layout.offsets.map((offset, page) => ({
      page,
      offset,
      same: layout.offsets.indexOf(offset) === page ? null : layout.offsets.indexOf(offset),
    }));
    const displayed = list.find((p) => p.same === null && p.offset === pages.latched_start);
    const drawnPage = pages.drawn === null ? null : pages.drawn * pages.page_bytes;
    const drawn = list.find((p) => p.same === null && p.offset === drawnPage);
    return {
      bytes: layout.bytes,
      list,
      displayed: displayed ? displayed.page : null,
      drawn: drawn ? drawn.page : null,
      library: true,
      size: `${layout.width} × ${layout.height}`,
    };
  }

  renderPlanes(s, planes, layout) {
    const width = s.planes.row_bytes,
      rows = s.planes.rows;
    const pages = this.pagesOf(s, layout);
    const distinct = pages.list.filter((p) => p.same === null);
    const name = (p) => (p === pages.displayed ? "displayed" : p === pages.drawn ? "drawn" : "");
    const said = pages.bytes
      ? `${distinct.length} page${distinct.length === 1 ? "" : "s"} of ${pages.bytes} bytes a plane` +
        (pages.library ? ` (the library's, ${pages.size})` : " (of the picture's size)") +
        ": " +
        pages.list
          .map((p) => `page ${p.page} at ${p.offset}${p.same !== null ? ` (= page ${p.same})` : ""}`)
          .join(", ") +
        `; displayed: ${pages.displayed ?? "none (the start address is inside a page)"}, drawn: ` +
        `${pages.drawn ?? "not known"} (inferred: the page shown before the latest flip)`
      : "No picture: no pages.";
    setText(this.pages, said);
    const colours = new Uint32Array(256);
    for (let i = 0; i < 256; ++i) {
      const [r, g, b] = dacRgb(s.dac[i]);
      colours[i] = 0xff000000 | (b << 16) | (g << 8) | r; // RGBA in memory order
    }
    if (this.planes.children.length !== 4) {
      this.planes.replaceChildren(
        ...[0, 1, 2, 3].map((p) => {
          const canvas = el("canvas");
          canvas.setAttribute("role", "img");
          return el("figure", {}, canvas, el("figcaption", { textContent: `plane ${p}` }));
        }),
      );
    }
    if (!this.image || this.image.width !== width || this.image.height !== rows)
      this.image = new ImageData(width, rows);
    const pixels = new Uint32Array(this.image.data.buffer);
    for (let p = 0; p < 4; ++p) {
      const figure = this.planes.children[p];
      const canvas = figure.firstChild;
      if (canvas.width !== width || canvas.height !== rows) {
        canvas.width = width;
        canvas.height = rows;
        canvas.style.width = width * PLANE_SCALE.x + "px";
        canvas.style.height = rows * PLANE_SCALE.y + "px";
      }
      const plane = planes.subarray(p * 65536, (p + 1) * 65536);
      for (let i = 0; i < plane.length; ++i) pixels[i] = colours[plane[i]];
      pixels.fill(0xff000000, plane.length);
      const context = canvas.getContext("2d");
      context.putImageData(this.image, 0, 0);
      const named = [];
      for (const { page, offset } of distinct) {
        const label = name(page);
        context.strokeStyle = label === "displayed" ? "#4f4" : label === "drawn" ? "#fc3" : "#888";
        context.lineWidth = 1;
        const top = Math.floor(offset / width),
          tall = Math.max(1, Math.round(pages.bytes / width));
        context.strokeRect(0.5, top + 0.5, width - 1, tall - 1);
        context.fillStyle = context.strokeStyle;
        context.font = "8px sans-serif";
        context.fillText(`${page}${label ? " " + label : ""}`, 2, top + 9);
        if (label) named.push(`page ${page} ${label}`);
      }
      const label = `Plane ${p}: ${width} bytes a row` + (named.length ? `; ${named.join(", ")}` : "");
      if (canvas.getAttribute("aria-label") !== label) canvas.setAttribute("aria-label", label);
    }
  }

  drawDac() {
    const s = this.last && this.last.data;
    if (!s) return;
    const context = this.dac.getContext("2d");
    for (let i = 0; i < 256; ++i) {
      const [r, g, b] = dacRgb(s.dac[i]);
      context.fillStyle = `rgb(${r},${g},${b})`;
      context.fillRect((i % 16) * DAC_CELL, Math.floor(i / 16) * DAC_CELL, DAC_CELL, DAC_CELL);
    }
    const x = (this.dacIndex % 16) * DAC_CELL,
      y = Math.floor(this.dacIndex / 16) * DAC_CELL;
    context.strokeStyle = "#fff";
    context.strokeRect(x + 0.5, y + 0.5, DAC_CELL - 1, DAC_CELL - 1);
  }

  showDacValue() {
    const s = this.last && this.last.data;
    if (!s) return;
    const c = s.dac[this.dacIndex];
    const [r, g, b] = dacRgb(c);
    setText(
      this.dacValue,
      `colour ${this.dacIndex} (${hex(this.dacIndex)}): red ${c[0]}, green ${c[1]}, blue ${c[2]} ` +
        `of 63; #${hex(r)}${hex(g)}${hex(b)}`,
    );
  }

  renderTiming(s) {
    const d = s.crtc.decoded,
      t = s.timing;
    this.facts(this.timing, [
      [
        "dot clock",
        `${(d.dot_clock_hz / 1e6).toFixed(3)} MHz (select ${s.misc_output.clock_select}` +
          `${s.sequencer.dot_clock_halved ? ", halved" : ""})`,
      ],
      ["line", `${d.dots_per_line} dots, ${(t.line_rate_hz / 1000).toFixed(3)} kHz`],
      ["frame", `${d.total_lines} lines, ${t.refresh_hz.toFixed(3)} Hz`],
      ["display end", `line ${d.display_lines}, ${d.display_clocks} character clocks`],
      ["vertical retrace", `lines ${d.retrace_start} to ${d.retrace_end - 1}`],
      ["rows", `${d.lines_per_row} scan lines each${d.double_scan ? " (double scan)" : ""}`],
      ["visible", t.colour256 ? `${t.visible_width} x ${t.visible_height}, 256 colours` : "no 256-colour picture"],
      [
        "row pitch",
        `${d.row_pitch} addresses (offset ${s.crtc.registers.offset}), ` +
          `${["", "byte", "word", "", "doubleword"][d.address_step]} mode`,
      ],
      ["start address", `${d.start_address} now, ${s.pages.latched_start} latched`],
      [
        "memory",
        `map mask ${s.sequencer.map_mask.toString(2).padStart(4, "0")}, ` +
          `${s.sequencer.chain4 ? "chain-4" : "planar (unchained)"}, read map ${s.graphics.read_map_select}`,
      ],
    ]);
  }

  // Each register with its bit fields by name; what changed since the
  // refresh before is marked.
  renderRegisters(s) {
    const fields = this.fields();
    const before = this.previous && this.previous.data;
    const decode = (value, list) =>
      (list || [])
        .map((f) => {
          const low = f.mask & -f.mask;
          const contiguous = ((f.mask / low + 1) & (f.mask / low)) === 0;
          const bits = contiguous ? (value & f.mask) / low : (value & f.mask).toString(2).padStart(8, "0");
          return f.mask === 0xff ? null : `${f.name} ${f.mask / low === 1 ? (bits ? "on" : "off") : bits}`;
        })
        .filter(Boolean)
        .join(", ");
    const files = [
      [
        "Miscellaneous output",
        "misc_output",
        { misc_output: s.misc_output.value },
        before && { misc_output: before.misc_output.value },
      ],
      ["Sequencer", "sequencer", s.sequencer.registers, before && before.sequencer.registers],
      ["Graphics controller", "graphics", s.graphics.registers, before && before.graphics.registers],
      ["CRT controller", "crtc", s.crtc.registers, before && before.crtc.registers],
      ["Attribute controller", "attribute", s.attribute.registers, before && before.attribute.registers],
    ];
    // The tables are made once: the registers are always the same.
    if (this.registers.children.length !== files.length) {
      this.registers.replaceChildren(
        ...files.map(([title, , registers]) =>
          el(
            "table",
            { className: "inspector-table" },
            el("caption", { textContent: title }),
            el(
              "thead",
              {},
              el(
                "tr",
                {},
                ...["index", "register", "value", "fields"].map((h) => el("th", { textContent: h, scope: "col" })),
              ),
            ),
            el(
              "tbody",
              {},
              ...Object.keys(registers).map((name, index) =>
                el(
                  "tr",
                  {},
                  el("td", { textContent: hex(index) }),
                  el("th", { textContent: name, scope: "row" }),
                  el("td"),
                  el("td", { className: "inspector-fields" }),
                ),
              ),
            ),
          ),
        ),
      );
    }
    files.forEach(([, key, registers, previous], f) => {
      const rows = this.registers.children[f].tBodies[0].rows;
      Object.entries(registers).forEach(([name, value], index) => {
        const row = rows[index];
        if (!row) return;
        setText(row.cells[2], hex(value));
        setText(row.cells[3], decode(value, fields && fields[key][index]));
        const changed = !!previous && previous[name] !== value;
        if (row.classList.contains("inspector-changed") !== changed) row.classList.toggle("inspector-changed", changed);
        if (changed) row.title = `was ${hex(previous[name])}`;
        else if (row.title) row.removeAttribute("title");
      });
    });
  }

  // The snapshot as the files KORVEL_INSPECT writes (frame_000123.json and
  // _plane0.png to _plane3.png), in one ZIP file.
  async saveSnapshot() {
    const snap = this.last;
    if (!snap) return null;
    const s = snap.data,
      name = `frame_${String(s.frame).padStart(6, "0")}`;
    const width = s.planes.row_bytes,
      rows = s.planes.rows;
    const colours = new Uint8Array(768);
    for (let i = 0; i < 256; ++i) colours.set(dacRgb(s.dac[i]), i * 3);
    const files = [{ name: `${name}.json`, bytes: new TextEncoder().encode(snap.json) }];
    for (let p = 0; p < 4; ++p) {
      const indexes = new Uint8Array(width * rows);
      indexes.set(snap.planes.subarray(p * 65536, (p + 1) * 65536));
      const png = await indexedPng({ width, height: rows, indexes, colours }, { aspect: false });
      files.push({ name: `${name}_plane${p}.png`, bytes: new Uint8Array(await png.arrayBuffer()) });
    }
    const archive = zip(files);
    download(archive, `${run.demo || "korvel"}-${name}-inspect.zip`);
    return archive;
  }

  renderWrites(s) {
    const w = s.port_writes;
    const what = (x) => `${hex(x.port, 3)} ${x.port_name || ""}${x.register_name ? " → " + x.register_name : ""}`;
    if (!this.groups.tBodies.length) {
      this.groups.append(
        el("caption"),
        el(
          "thead",
          {},
          el(
            "tr",
            {},
            ...["port and register", "writes", "last value"].map((h) => el("th", { textContent: h, scope: "col" })),
          ),
        ),
        el("tbody"),
      );
    }
    if (!w) {
      setText(this.groups.caption, "No whole frame watched yet.");
      fillChildren(this.groups.tBodies[0], 0);
      fillChildren(this.log, 0);
      return;
    }
    setText(
      this.groups.caption,
      `frame ${w.frame}: ${w.writes} writes${w.whole ? "" : " (watched from its middle)"}` +
        (w.uncounted ? `, ${w.uncounted} not grouped` : ""),
    );
    fillChildren(
      this.groups.tBodies[0],
      w.groups.length,
      () => el("tr", {}, el("th", { scope: "row" }), el("td"), el("td")),
      (row, i) => {
        const g = w.groups[i];
        setText(row.cells[0], what(g));
        setText(row.cells[1], String(g.count));
        setText(row.cells[2], hex(g.last_value));
      },
    );
    // The beam's line at each write, from the time: the snapshot is taken
    // at a known line, and the frame's lines take equal times.
    const period = s.timing.frame_period_ps,
      lines = s.crtc.decoded.total_lines;
    const lineAt = (t) => {
      if (!period || !lines) return null;
      const into = (((t - s.time_ps) % period) + period) % period;
      // The clock's picoseconds round each frame's start: a write at a
      // frame's start may come out a picosecond before it.
      return (s.beam_line + Math.floor((into * lines) / period + 1e-4)) % lines;
    };
    fillChildren(
      this.log,
      w.log.length,
      () => el("li"),
      (li, i) => {
        const x = w.log[i],
          line = lineAt(x.time_ps);
        setText(li, `${(x.time_ps / 1e6).toFixed(3)} µs, line ${line ?? "?"}: ${what(x)} = ${hex(x.value)}`);
      },
    );
  }
}

const inspector = new KorvelInspector();
window.korvelInspector = inspector;
window.addEventListener("korvel-inspectable", (e) => inspector.attach(e.detail.module));
if (window.korvelInspectable) inspector.attach(window.korvelInspectable);

const start = () => {
  const sheet = el("link", { rel: "stylesheet", href: "vga_panel.css" });
  document.head.append(sheet);
  inspector.place();
  // ?inspect=1 opens the panel from the start.
  if (new URLSearchParams(location.search).get("inspect") === "1") inspector.open(true);
};
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
else start();
