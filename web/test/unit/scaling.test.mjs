// The page's crisp scale enlarges by the whole factor the window's scaler
// uses (pc/front_ends/common/sharp_scaler.h), for the modes' sizes at canvas
// sizes on either side of their multiples: the table is the machine's own.
import assert from "node:assert/strict";
import { test } from "node:test";

import { machineTable, pageModule } from "./page_under_test.mjs";

const { wholeFactor } = await pageModule("drawing.js");

test("the whole factor is the machine's for every size in its table", () => {
  const wrong = machineTable("sharp_scaling.json")
    .filter(({ source, target, factor }) => wholeFactor(source, target) !== factor)
    .map(({ source, target, factor }) => `${source} -> ${target}: ${wholeFactor(source, target)}, not ${factor}`);
  assert.deepEqual(wrong, []);
});
