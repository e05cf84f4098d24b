// Which of the page's keys reach the program, and when: Ctrl, Alt and Shift
// held back half a second for a key of the page's that may follow, and the
// page's chords.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { pageModule } from "./page_under_test.mjs";

const { KeyHoldBack, chordOf } = await pageModule("page_keys.js");

// Each case: what the visitor does (a key down or up as the program's, a
// key of the page's, a chord's key, a wait in ms), and what the program
// gets, each "down CODE" or "up CODE" with the ms it came at.
const CASES = [
  {
    rule: "a lone Ctrl reaches the program half a second late",
    steps: [
      ["down", "ControlLeft"],
      ["wait", 499],
      ["wait", 1],
      ["up", "ControlLeft"],
    ],
    gets: ["down ControlLeft @500", "up ControlLeft @500"],
  },
  {
    rule: "another key brings the held Ctrl at once, before it",
    steps: [
      ["down", "ControlLeft"],
      ["wait", 100],
      ["down", "KeyC"],
      ["up", "KeyC"],
      ["up", "ControlLeft"],
    ],
    gets: ["down ControlLeft @100", "down KeyC @100", "up KeyC @100", "up ControlLeft @100"],
  },
  {
    rule: "a modifier's own quick release brings it at once",
    steps: [
      ["down", "ShiftRight"],
      ["wait", 50],
      ["up", "ShiftRight"],
    ],
    gets: ["down ShiftRight @50", "up ShiftRight @50"],
  },
  {
    rule: "the right-hand Alt is held back as the left one",
    steps: [
      ["down", "AltRight"],
      ["wait", 300],
      ["down", "Enter"],
    ],
    gets: ["down AltRight @300", "down Enter @300"],
  },
  {
    rule: "Shift of the page's Shift+Tab never reaches the program, nor its release",
    steps: [["down", "ShiftLeft"], ["wait", 100], ["page"], ["wait", 1000], ["up", "ShiftLeft"], ["down", "KeyA"]],
    gets: ["down KeyA @1100"],
  },
  {
    rule: "Ctrl and Alt under a chord's key are the page's, and so are the releases",
    steps: [
      ["down", "ControlLeft"],
      ["down", "AltLeft"],
      ["chord", "KeyS"],
      ["wait", 1000],
      ["up", "KeyS"],
      ["up", "AltLeft"],
      ["up", "ControlLeft"],
    ],
    gets: [],
  },
  {
    rule: "two held modifiers come in the order they went down",
    steps: [
      ["down", "AltLeft"],
      ["down", "ControlRight"],
      ["wait", 200],
      ["down", "Delete"],
    ],
    gets: ["down AltLeft @200", "down ControlRight @200", "down Delete @200"],
  },
  {
    rule: "a modifier that goes down again while held is held once",
    steps: [
      ["down", "ShiftLeft"],
      ["down", "ShiftLeft"],
      ["wait", 600],
    ],
    gets: ["down ShiftLeft @500"],
  },
  {
    rule: "a key that is no modifier goes at once",
    steps: [
      ["down", "Space"],
      ["wait", 40],
      ["up", "Space"],
    ],
    gets: ["down Space @0", "up Space @40"],
  },
];

describe("the held-back modifiers", () => {
  for (const { rule, steps, gets } of CASES) {
    test(rule, (t) => {
      t.mock.timers.enable({ apis: ["setTimeout"] });
      let now = 0;
      const got = [];
      const keys = new KeyHoldBack((down, code) => got.push(`${down ? "down" : "up"} ${code} @${now}`));
      for (const [what, arg] of steps) {
        if (what === "wait") {
          // A millisecond at a time, so that a delivery says when it came.
          for (let i = 0; i < arg; ++i) {
            ++now;
            t.mock.timers.tick(1);
          }
        } else if (what === "down") keys.down(arg);
        else if (what === "up") {
          if (!keys.releasedByThePage(arg)) keys.up(arg);
        } else if (what === "page") keys.pageKey();
        else if (what === "chord") keys.chord(arg);
      }
      assert.deepEqual(got, gets);
    });
  }
});

test("the page's chords are Ctrl+Alt and a letter, nothing more", () => {
  const key = (code, ...held) => ({
    code,
    ctrlKey: held.includes("ctrl"),
    altKey: held.includes("alt"),
    shiftKey: held.includes("shift"),
    metaKey: held.includes("meta"),
  });
  const table = [
    [key("KeyS", "ctrl", "alt"), "screenshot"],
    [key("KeyG", "ctrl", "alt"), "gif"],
    [key("KeyI", "ctrl", "alt"), "input"],
    [key("KeyP", "ctrl", "alt"), "pause"],
    [key("KeyS", "ctrl"), null],
    [key("KeyS", "alt"), null],
    [key("KeyS", "ctrl", "alt", "shift"), null],
    [key("KeyS", "ctrl", "alt", "meta"), null],
    [key("KeyX", "ctrl", "alt"), null],
    [key("constructor", "ctrl", "alt"), null],
  ];
  for (const [e, action] of table) assert.equal(chordOf(e), action, JSON.stringify(e));
});
