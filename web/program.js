// The program's side of the page: it runs one program's module (the virtual
// PC and the program on it) and trades messages with the page. It runs in a
// worker of its own (program_worker.js), so that the machine's work costs
// the page's thread nothing; on a browser that cannot start one, on the
// page's thread, with the same messages. `reply(message, transfer)` answers
// the page, and the function returned takes the page's messages (README's
// section on the page says what each side keeps).
//
// The page's words reach the machine only while the program waits for the
// retrace: its waits yield to this side's event loop, which is when these
// messages are taken.

// Events beyond this many, waiting for a program that no longer takes them,
// are dropped, oldest first.
const QUEUE_LIMIT = 1024;
// Buffers the page gave back, kept for the next pictures: making a buffer
// costs more than filling it.
const SPARE_PICTURES = 16;

// The screen as the machine's canvas front end sees it
// (pc/front_ends/canvas/canvas.cpp calls these as Module.korvelScreen): what
// it hands over goes to the page, what it reads is what the page said last.
class MachineScreen {
  constructor(reply) {
    this.reply = reply;
    this.events = [];
    this.paused = false;
    this.shown = true;
    this.size = { cssWidth: 1, cssHeight: 1 };
    this.spare = [];
    // The picture of the frame about to be announced: it goes with it.
    this.pending = null;
    // The drawing side's end of a channel from the page, if it gave one:
    // the drawing side's copy of each picture goes there straight.
    this.drawing = null;
    // Called as each frame is shown, before the page hears of it.
    this.onFrame = () => {};
  }

  setGraphics(on) {
    this.pending = null;
    this.reply({ kind: "graphics", on });
  }

  pictureSize() {
    return this.size;
  }

  visible() {
    return this.shown;
  }

  holding() {
    this.reply({ kind: "held" });
  }

  // The indexes in a buffer of their own: one the page gave back, or new.
  copy(indexes) {
    let i = this.spare.findIndex((b) => b.length === indexes.length);
    const b = i >= 0 ? this.spare.splice(i, 1)[0] : new Uint8Array(indexes.length);
    b.set(indexes);
    return b;
  }

  // Two copies of the machine's picture: the one the page keeps, and the one
  // it lends to the drawing side, which it passes on without copying.
  picture(indexes, width, height, colours, number) {
    const kept = this.copy(indexes);
    const lent = this.copy(indexes);
    this.pending = { indexes: kept, lent, colours: colours.slice(), width, height, number };
  }

  frameShown(number, machineMs) {
    let picture = this.pending;
    this.pending = null;
    this.onFrame(number);
    if (picture && this.drawing) {
      const { lent, ...kept } = picture;
      this.drawing.postMessage({ kind: "picture", picture: { ...kept, indexes: lent } }, [lent.buffer]);
      picture = kept;
    }
    // One message a frame to the page, its picture's buffers handed over.
    const transfer = picture ? [picture.indexes.buffer] : [];
    if (picture && picture.lent) transfer.push(picture.lent.buffer);
    this.reply({ kind: "frame", number, machineMs, picture }, transfer);
  }

  drawWith(port) {
    this.drawing = port;
    port.onmessage = (e) => {
      if (e.data.kind === "spare") this.giveBack(e.data.buffers);
    };
  }

  takeEvents(max) {
    return this.events.splice(0, max);
  }

  showText(screen) {
    this.reply({ kind: "text", screen }, [screen.cells.buffer]);
  }

  queue(event) {
    this.events.push(event);
    if (this.events.length > QUEUE_LIMIT) this.events.splice(0, this.events.length - QUEUE_LIMIT);
  }

  giveBack(buffers) {
    for (const b of buffers) if (this.spare.length < SPARE_PICTURES) this.spare.push(b);
  }
}

// What a program is started with: the page's "load" message.
//   script       the address of the program's module (an ES module)
//   exportName   the name of the function that makes one
//   code         its compiled WebAssembly.Module; data its packed files
//   environment  the machine's settings; record the file the session's
//                input is written to, and recordVariable the setting naming it
//   demo         its name; thisProgram its name on the command line
//   size, visible, paused   the screen as the page has it
//   drawing      a port of a channel to the drawing side (web/drawing.js),
//                or none: the pictures then go to the drawing side by the page
export function programSide(reply) {
  const screen = new MachineScreen(reply);
  let module = null;
  let recordFile = null;
  // Snapshots asked for as a frame is shown: { id, frame }.
  let framed = [];
  // Whether the page wants the machine's port writes watched, and whether
  // they are: the machine is there to watch only once the program has
  // started it, so a wish made before is granted at a frame.
  let watchWanted = false,
    watching = false;
  const watch = () => {
    if (watchWanted && !watching && module && module._korvel_inspect_watch)
      watching = module._korvel_inspect_watch(1) === 1;
  };

  // The inspector's snapshot now, as the machine takes it
  // (pc/diagnostics/vga_snapshot_export.cpp), with the library's page layout
  // when the program is korvel's; null before the machine is there.
  const snapshot = () => {
    if (!module || !module._korvel_inspect || !module._korvel_inspect()) return null;
    const { json, planes } = module.korvelInspection;
    module.korvelInspection = null;
    return { json, planes, layout: libraryPages() };
  };
  const libraryPages = () => {
    const ask = module._korvel_web_page_layout;
    if (!ask || !ask(0)) return null;
    return { bytes: ask(0), offsets: [1, 2, 3, 4].map((i) => ask(i)), width: ask(5), height: ask(6) };
  };
  const sendSnapshot = (id) => {
    const snap = snapshot();
    // Taking one watches the port writes from then on.
    if (snap) watching = true;
    reply({ kind: "snapshot", id, snapshot: snap }, snap ? [snap.planes.buffer] : []);
  };
  screen.onFrame = (number) => {
    if (watchWanted && !watching) watch();
    if (!framed.length) return;
    const due = framed.filter((r) => r.frame <= number);
    framed = framed.filter((r) => r.frame > number);
    for (const r of due) sendSnapshot(r.id);
  };

  async function load(m) {
    let create;
    try {
      const imported = await import(m.script);
      create = imported.default || imported[m.exportName];
    } catch {
      // The page names the file as the server has it.
      reply({ kind: "failed", text: `${m.scriptName} could not be loaded.` });
      return;
    }
    Object.assign(screen, { size: m.size, shown: m.visible, paused: m.paused });
    if (m.drawing) screen.drawWith(m.drawing);
    recordFile = m.record;
    const mine = {
      korvelScreen: screen,
      korvelOfferInspection: () => reply({ kind: "inspectable" }),
      thisProgram: m.thisProgram,
      noInitialRun: true,
      // The program's standard output reaches the text screen, as on DOS.
      print(line) {
        console.log(line);
        mine.ccall("korvel_console_write", null, ["string"], [line + "\n"]);
      },
      printErr(line) {
        console.warn(line);
        reply({ kind: "said", line });
      },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(m.code, imports).then((instance) => receive(instance, m.code));
        return {};
      },
      // The packed files, fetched by the page so that it can say which is missing.
      getPreloadedPackage: () => m.data,
      preRun: [() => Object.assign(mine.ENV, m.environment, { [m.recordVariable]: m.record })],
      onExit(code) {
        reply({ kind: "exit", code });
      },
      onAbort(what) {
        reply({ kind: "abort", what: String(what) });
      },
    };
    try {
      await create(mine);
    } catch (e) {
      reply({ kind: "failed", text: `${m.demo} could not be started: ${e.message || e}` });
      return;
    }
    module = mine;
    // The settings are checked by the machine's own rules before the program
    // starts: the lines it would stop with.
    const refused = [];
    for (const [name, value] of Object.entries(m.environment)) {
      const line = module.ccall("korvel_check_setting", "string", ["string", "string"], [name, value]);
      if (line) refused.push(line);
    }
    reply({ kind: "loaded", refused });
  }

  function run(m) {
    for (const name of m.omit) {
      try {
        module.FS.unlink("/" + name);
      } catch {
        reply({ kind: "said", line: `page: there is no file ${name} to leave out` });
      }
    }
    try {
      module.callMain(m.args);
    } catch (e) {
      // exit() from main comes here as a thrown status, after onExit; a
      // program that waits unwinds its stack to here.
      if (!(e && e.name === "ExitStatus") && e !== "unwind") throw e;
    }
  }

  return (m) => {
    switch (m.kind) {
      case "load":
        load(m);
        break;
      case "run":
        if (module) run(m);
        break;
      case "event":
        screen.queue(m.event);
        break;
      case "pause":
        screen.paused = m.on;
        break;
      case "visible":
        screen.shown = m.on;
        break;
      case "size":
        screen.size = m.size;
        break;
      case "spare":
        screen.giveBack(m.buffers);
        break;
      case "watch":
        watchWanted = m.on;
        if (m.on) watch();
        else if (watching) {
          module._korvel_inspect_watch(0);
          watching = false;
        }
        break;
      case "snapshot":
        if (m.frame === undefined) {
          sendSnapshot(m.id);
        } else {
          // The port writes are watched from now on, so that its frame's are whole.
          watchWanted = true;
          watch();
          framed.push({ id: m.id, frame: m.frame });
        }
        break;
      case "fields":
        if (module && !module.korvelRegisterFields && module._korvel_inspect_fields) module._korvel_inspect_fields();
        reply({ kind: "fields", id: m.id, fields: (module && module.korvelRegisterFields) || null });
        break;
      case "session-input": {
        let text = "";
        try {
          text = module.FS.readFile(recordFile, { encoding: "utf8" });
        } catch {
          // Nothing recorded yet.
        }
        reply({ kind: "session-input", id: m.id, text });
        break;
      }
      case "switch-off":
        // Read by the program as it waits: a call into it while it sleeps
        // would run over its stack.
        if (module) module.korvelSwitchedOff = true;
        framed = [];
        break;
    }
  };
}
