// The program's side in a worker of its own (web/program.js): the machine's
// work, frame after frame, costs the page's own thread nothing.
import { programSide } from "./program.js";

const receive = programSide((message, transfer) => self.postMessage(message, transfer || []));
self.onmessage = (e) => receive(e.data);
// A program that ends leaves by an exit status thrown through the runtime's
// promise of its last wait; nobody is there to catch it, and it is no fault.
self.addEventListener("unhandledrejection", (e) => {
  if (e.reason && e.reason.name === "ExitStatus") e.preventDefault();
});
// The page hears that the worker is there: one that cannot load says so
// with an error instead.
self.postMessage({ kind: "ready" });
