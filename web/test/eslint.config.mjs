// The page's lint: ESLint's recommended rules over the page's modules (run in
// the browser, the drawing and program workers among them), its server and its tests (run
// by node); run from the page's folder, the one above this file's.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import globals from "globals";

// An empty catch says that the failure is no news (a file that is not
// there); the rest of an object taken apart is what it is taken apart for.
const rules = {
  "no-empty": ["error", { allowEmptyCatch: true }],
  "no-unused-vars": ["error", { ignoreRestSiblings: true }],
};

export default defineConfig([
  { ignores: ["test/node_modules/**"] },
  {
    files: ["*.js"],
    extends: [js.configs.recommended],
    languageOptions: { sourceType: "module", globals: globals.browser },
    rules,
  },
  {
    files: ["drawing_worker.js", "program_worker.js", "program.js"],
    languageOptions: { globals: globals.worker },
  },
  {
    files: ["*.mjs", "test/**/*.mjs"],
    extends: [js.configs.recommended],
    languageOptions: { sourceType: "module", globals: globals.node },
    rules,
  },
  // The browser tests hand functions to the page, which run there.
  {
    files: ["test/*.test.mjs", "test/main_thread.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
]);
