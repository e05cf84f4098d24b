// The drawing side in a worker of its own, which the page hands the canvas:
// scaling and showing the picture then costs the page's own thread nothing.
import { drawingSide } from "./drawing.js";

const receive = drawingSide(self, (message, transfer) => self.postMessage(message, transfer || []));
self.onmessage = (e) => receive(e.data);
