// What the page hands the machine by the machine's own names and numbers:
// the settings of its address as the program's environment (the module of
// the names is written from the machine's headers, so a setting it renames
// no longer loads here), and the mouse buttons.
import assert from "node:assert/strict";
import { test } from "node:test";

import { pageModule } from "./page_under_test.mjs";

const address = await pageModule("address.js");
const codes = await pageModule("machine_codes.js");

test("the address's settings become the machine's variables, and nothing else does", () => {
  const table = [
    ["clock=12:00:00.00&fpu=0", { KORVEL_CLOCK: "12:00:00.00", KORVEL_FPU: "0" }],
    ["mouse=0&input=10:key 39", { KORVEL_MOUSE: "0", KORVEL_INPUT: "10:key 39" }],
    ["demo=modes&args=6&omit=trig.dat&renderer=2d&inspect=1", {}],
    ["KORVEL_FRAMES=1&frames=1&display=headless", {}],
  ];
  for (const [query, env] of table) assert.deepEqual(address.environment(new URLSearchParams(query)), env, query);
});

test("every variable the page sets is one of the machine's settings", () => {
  const machine = new Set(Object.values(codes).filter((v) => typeof v === "string"));
  for (const { variable } of Object.values(address.SETTINGS)) assert.ok(machine.has(variable), variable);
  assert.ok(machine.has(codes.KORVEL_RECORD_INPUT));
});

test("a refused setting sends the visitor to its own field", () => {
  const table = [
    ["korvel: KORVEL_CLOCK=25:00: not a time of day", "clock"],
    ["korvel: KORVEL_INPUT=10:key ZZ: no such key", "script"],
    ["korvel: KORVEL_FPU=2: not 0 or 1", "fpu"],
    ["korvel: KORVEL_MOUSE=x: not 0 or 1", "mouse"],
    ["korvel: KORVEL_RECORD_INPUT=/: a directory", null],
    ["something else", null],
  ];
  for (const [line, field] of table) assert.equal(address.fieldOfRefusal(line), field, line);
});

test("the command line and the files left out are split as the address gives them", () => {
  const p = new URLSearchParams("args=6  2&omit= trig.dat , bulge_wp.000,");
  assert.deepEqual(address.programArguments(p), ["6", "2"]);
  assert.deepEqual(address.omitted(p), ["trig.dat", "bulge_wp.000"]);
});

test("the page's buttons reach the mouse driver as its bits: left 1, right 2, middle 4", () => {
  // The page numbers its buttons as its pointer events do: 0 the main
  // button, 1 the middle one, 2 the other.
  assert.deepEqual({ ...codes.BUTTON_BITS }, { 0: 1, 1: 4, 2: 2 });
});
