// The page's line to the program's side (web/program.js): a worker of its
// own where the browser can start one, else the page's own thread, spoken to
// with the same messages. The page's thread keeps the page; the program and
// its machine run on the other side.
import { programSide } from "./program.js";

// A worker that has not said it is there after this long is taken for one
// the browser cannot start.
const READY_MS = 10000;

// A promise of { post(message, transfer), close(), inWorker }: what the
// program's side says goes to `receive`.
export function openProgram(receive) {
  if (typeof Worker !== "function") return Promise.resolve(onThisThread(receive));
  return new Promise((resolve) => {
    let worker;
    try {
      worker = new Worker(new URL("./program_worker.js", import.meta.url), { type: "module" });
    } catch (e) {
      console.warn("page: the program runs on the page's thread:", e.message);
      resolve(onThisThread(receive));
      return;
    }
    let ready = false;
    const giveUp = (why) => {
      if (ready) return;
      ready = true;
      clearTimeout(timer);
      worker.terminate();
      console.warn("page: the program runs on the page's thread:", why);
      resolve(onThisThread(receive));
    };
    const timer = setTimeout(() => giveUp("its worker did not start"), READY_MS);
    worker.onmessage = (e) => {
      if (e.data.kind !== "ready") {
        receive(e.data);
        return;
      }
      if (ready) return;
      ready = true;
      clearTimeout(timer);
      resolve({
        post: (m, transfer) => worker.postMessage(m, transfer || []),
        // As the power switch: nothing of the program goes on.
        close: () => worker.terminate(),
        inWorker: true,
      });
    };
    worker.onerror = (e) => {
      e.preventDefault();
      if (!ready) giveUp(e.message || "its worker could not be loaded");
      else receive({ kind: "abort", what: e.message || "its worker failed" });
    };
  });
}

// The program's side on the page's thread, its messages passed on as the
// worker's are, after the sender's turn.
function onThisThread(receive) {
  let closed = false;
  const side = programSide((m) => queueMicrotask(() => closed || receive(m)));
  return {
    post: (m) => queueMicrotask(() => side(m)),
    close() {
      side({ kind: "switch-off" });
      closed = true;
    },
    inWorker: false,
  };
}

// The program on show as the page's panels and scripts see it
// (window.korvelPlayer.module): its name, and what can be asked of it, each
// answer a promise, since its side answers by message. The page's own
// calls: connect, answered and closed.
export class RunningProgram {
  constructor(demo) {
    this.demo = demo;
    this.link = null;
    this.asked = new Map();
    this.nextId = 0;
  }

  // Watching the machine's port writes on (the inspector open) or off.
  watch(on) {
    if (this.link) this.link.post({ kind: "watch", on });
  }

  // The inspector's snapshot: { json, planes (4 x 64 KiB), layout (the
  // library's pages when the program is korvel's, or null) }, or null
  // before the machine is there. With `frame`, taken as the first frame
  // from that one on is shown.
  snapshot({ frame } = {}) {
    return this.ask(frame === undefined ? { kind: "snapshot" } : { kind: "snapshot", frame }).then(
      (m) => m && m.snapshot,
    );
  }

  // The registers' bit fields by name, from the machine.
  fields() {
    return this.ask({ kind: "fields" }).then((m) => m && m.fields);
  }

  // The session's input as scripted input, as the machine recorded it.
  sessionInput() {
    return this.ask({ kind: "session-input" }).then((m) => (m ? m.text : ""));
  }

  ask(message) {
    return new Promise((resolve) => {
      if (!this.link) {
        resolve(null);
        return;
      }
      const id = ++this.nextId;
      this.asked.set(id, resolve);
      this.link.post({ ...message, id });
    });
  }

  connect(link) {
    this.link = link;
  }

  answered(m) {
    const resolve = this.asked.get(m.id);
    this.asked.delete(m.id);
    if (resolve) resolve(m);
  }

  // Switched off: nothing more will be answered.
  closed() {
    this.link = null;
    for (const resolve of this.asked.values()) resolve(null);
    this.asked.clear();
  }
}
