// Which of the page's keys are the program's, and when. Ctrl+Alt and the
// CHORDS keys are the page's own (web/recording.js and the player's pause),
// never the program's. A demo ends at any key, so the keys the PC takes as
// Ctrl, Alt and Shift are held back a moment and reach the program late when
// nothing follows, at once when another key of the program's or their own
// release comes first, and never when they were part of one of the page's
// keys (Ctrl+Alt+S, Alt+Enter, Shift+Tab).
import { MODIFIER_CODES } from "./machine_codes.js";

export const CHORDS = Object.freeze({ KeyS: "screenshot", KeyG: "gif", KeyI: "input", KeyP: "pause" });
export const MODIFIER_HOLD_MS = 500;
const MODIFIERS = new Set(MODIFIER_CODES);

// Keys whose default action would scroll the page while a demo runs; the
// rest (shortcuts among them) keep theirs. Tab is never among them: it is
// always the page's, and moves the focus out of the picture.
const KEPT_FROM_PAGE = new Set([
  "Space",
  "ArrowUp",
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  "PageUp",
  "PageDown",
  "Home",
  "End",
  "Backspace",
  "Quote",
  "Slash",
]);

// The page's action of a key event (`code` and its modifier flags) that is
// one of its chords, or null.
export function chordOf(e) {
  if (!Object.hasOwn(CHORDS, e.code) || !e.ctrlKey || !e.altKey || e.metaKey || e.shiftKey) return null;
  return CHORDS[e.code];
}

// Whether a key going down for the program would also scroll the page.
export function keptFromPage(e) {
  return KEPT_FROM_PAGE.has(e.code) && !e.ctrlKey && !e.metaKey && !e.altKey;
}

// The keys the program is to have, given the keys as they come: `deliver(down,
// code)` hands one on. Key repeats are not passed in: the virtual keyboard
// repeats a held key by its own timing.
export class KeyHoldBack {
  constructor(deliver) {
    this.deliver = deliver;
    this.held = []; // { code, timer }
    this.swallowed = new Set(); // down, and the page's: their releases are too
  }

  // One of the page's own keys went down: the modifiers held back were part
  // of it (Shift of Shift+Tab, Alt of Alt+Enter, Ctrl and Alt of a chord), so
  // the program never has them, nor their releases.
  pageKey() {
    for (const h of this.held) {
      clearTimeout(h.timer);
      this.swallowed.add(h.code);
    }
    this.held = [];
  }

  // A chord's key went down: neither it nor the modifiers under it are the
  // program's.
  chord(code) {
    this.pageKey();
    this.swallowed.add(code);
  }

  down(code) {
    if (MODIFIERS.has(code)) {
      if (this.held.some((h) => h.code === code)) return;
      const timer = setTimeout(() => this.deliverHeld(), MODIFIER_HOLD_MS);
      this.held.push({ code, timer });
      return;
    }
    this.deliverHeld();
    this.deliver(true, code);
  }

  // Whether a key that came up went down as the page's: then its release
  // is the page's too, and it is forgotten.
  releasedByThePage(code) {
    return this.swallowed.delete(code);
  }

  up(code) {
    this.deliverHeld();
    this.deliver(false, code);
  }

  deliverHeld() {
    const held = this.held;
    this.held = [];
    for (const h of held) {
      clearTimeout(h.timer);
      this.deliver(true, h.code);
    }
  }
}
