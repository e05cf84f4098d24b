// The page's modules as the build puts them together: the page's own files
// beside the module of the machine's codes, which the host tool writes from
// the machine's headers. scripts/web-check puts that folder together and
// names it in KORVEL_PAGE_UNDER_TEST, with the machine's tables the tests
// hold the page to.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const folder = process.env.KORVEL_PAGE_UNDER_TEST;
if (!folder)
  throw new Error("KORVEL_PAGE_UNDER_TEST names no folder: run the page's unit tests with scripts/web-check");

export const pageModule = (name) => import(pathToFileURL(join(folder, name)).href);
export const machineTable = (name) => JSON.parse(readFileSync(join(folder, name), "utf8"));
