// What the page knows of the run on show, for people and for tests
// (window.korvel.run), and the player's hooks for panels (window.korvelPlayer).

export const run = {
  demo: null,
  exitStatus: null,
  firstFrameMs: null,
  messages: [],
  paused: false,
  // The frame the pause holds, once the program stands still on it (the
  // program sees the pause at its next wait, so a frame may come first).
  held: null,
  frame: 0,
};

const listeners = new Map();

// Tells the panels of an event of the player's: a panel's fault is its own.
export function emit(event, detail) {
  for (const fn of listeners.get(event) || []) {
    try {
      fn(detail);
    } catch (e) {
      console.error(e);
    }
  }
}

// `module` is the running program's module (null when none runs);
// registerPanel puts an element in the player beside the picture; on(event,
// fn) calls fn at "start" ({ demo, module }), "frame" ({ number }: every frame
// shown), "pause", "held" ({ frame }: the program stands still on it),
// "resume" and "end" ({ demo, exitStatus }).
export const player = {
  module: null,
  registerPanel(name, element) {
    const panel = document.createElement("section");
    panel.className = "panel";
    panel.dataset.panel = name;
    panel.setAttribute("aria-label", name);
    panel.append(element);
    document.getElementById("panels").append(panel);
    return panel;
  },
  on(event, fn) {
    if (!listeners.has(event)) listeners.set(event, []);
    listeners.get(event).push(fn);
  },
};
