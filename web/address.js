// What the page's address says of a run: the program, its command line and
// the machine settings (?demo=modes&args=6&clock=12:00:00.00&fpu=0), as the
// environment the program starts with.
import { KORVEL_CLOCK, KORVEL_FPU, KORVEL_INPUT, KORVEL_MOUSE } from "./machine_codes.js";

// The machine settings a page can give, by their names in the address, and
// the field of the player's form each comes from.
export const SETTINGS = Object.freeze({
  clock: { variable: KORVEL_CLOCK, field: "clock" },
  fpu: { variable: KORVEL_FPU, field: "fpu" },
  mouse: { variable: KORVEL_MOUSE, field: "mouse" },
  input: { variable: KORVEL_INPUT, field: "script" },
});

// The program's command line, split at spaces: ?demo=modes&args=6
export const ARGUMENTS = "args";

// The environment of the program for `params` (URLSearchParams).
export function environment(params) {
  const env = {};
  for (const [name, { variable }] of Object.entries(SETTINGS)) if (params.has(name)) env[variable] = params.get(name);
  return env;
}

export function programArguments(params) {
  return (params.get(ARGUMENTS) || "").split(" ").filter(Boolean);
}

// ?omit=trig.dat starts the program without that run-time file, as on a
// machine where it was never copied.
export function omitted(params) {
  return (params.get("omit") || "")
    .split(",")
    .map((s) => s.trim())
    .filter(Boolean);
}

// The form's field of the setting a refusal names (the machine's line names
// the variable), or null.
export function fieldOfRefusal(line) {
  const named = (line.match(/KORVEL_[A-Z_]+/) || [])[0];
  const setting = Object.values(SETTINGS).find((s) => s.variable === named);
  return setting ? setting.field : null;
}

// The address for `demo` with `settings` (URLSearchParams, or anything it
// takes), as the links and the form make it.
export function addressFor(demo, settings) {
  const p = new URLSearchParams(settings);
  if (demo) p.set("demo", demo);
  else p.delete("demo");
  return "?" + p.toString();
}
