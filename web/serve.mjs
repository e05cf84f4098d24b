// A static file server for the built page, on the loopback address only:
//   node web/serve.mjs build-web/bin [port]
// The tests start it on a free port through serve().
//
// Text, code and packed data go out compressed, brotli where the browser
// takes it and gzip otherwise, each file compressed once (at its first
// request, again only when it changes) and kept. A folder that has its own
// name.br or name.gz beside a file gets those sent instead. Every answer
// carries a validator, and the browser asks again before using its copy, as
// the names never change from build to build.
import { createServer } from "node:http";
import { readdir, readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { brotliCompress, constants as zlib, gzip } from "node:zlib";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".json": "application/json",
  ".md": "text/plain; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};
// Already compressed inside, or too small to gain.
const KEPT_AS_THEY_ARE = new Set([".png", ".gif", ".jpg", ".webp", ".br", ".gz"]);
const SMALLEST_COMPRESSED = 512;

// Compressed off the main thread, so that a request never waits behind one.
const ENCODINGS = [
  {
    name: "br",
    suffix: ".br",
    compress: (b) =>
      promisify(brotliCompress)(b, {
        params: { [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_SIZE_HINT]: b.length },
      }),
  },
  { name: "gzip", suffix: ".gz", compress: (b) => promisify(gzip)(b, { level: 9 }) },
];

// The encodings an Accept-Encoding header allows, by name.
function accepted(header) {
  const allowed = new Set();
  for (const part of (header || "").split(",")) {
    const [name, ...options] = part.trim().toLowerCase().split(";");
    const q = options.map((o) => o.trim()).find((o) => o.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) allowed.add(name);
  }
  return allowed;
}

// Serves `dir` on 127.0.0.1; resolves to the listening server.
export function serve(dir, port = 0) {
  const root = resolve(dir);
  // file -> { key: size and time, body, encoded: Map(name -> Buffer) }
  const kept = new Map();

  async function version(file, info) {
    const key = `${info.size}-${info.mtimeMs}`;
    let entry = kept.get(file);
    if (!entry || entry.key !== key) {
      entry = { key, body: await readFile(file), encoded: new Map() };
      kept.set(file, entry);
    }
    return entry;
  }

  // The compressed body, made once: concurrent requests share its promise.
  function encoded(file, entry, encoding) {
    if (!entry.encoded.has(encoding.name)) {
      entry.encoded.set(
        encoding.name,
        (async () => {
          try {
            const [own, info] = await Promise.all([stat(file + encoding.suffix), stat(file)]);
            if (own.mtimeMs >= info.mtimeMs) return await readFile(file + encoding.suffix);
          } catch {}
          return encoding.compress(entry.body);
        })(),
      );
    }
    return entry.encoded.get(encoding.name);
  }

  const compressible = (file, size) => !KEPT_AS_THEY_ARE.has(extname(file)) && size >= SMALLEST_COMPRESSED;

  // Everything there is compressed at start, in the background, so that the
  // first visitor does not wait for it.
  async function warm(folder) {
    for (const item of await readdir(folder, { withFileTypes: true })) {
      const file = join(folder, item.name);
      if (item.isDirectory()) await warm(file);
      if (!item.isFile()) continue;
      const info = await stat(file);
      if (!compressible(file, info.size)) continue;
      const entry = await version(file, info);
      for (const encoding of ENCODINGS) {
        await encoded(file, entry, encoding);
      }
    }
  }
  warm(root).catch(() => {});

  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const info = await stat(file);
      if (!info.isFile()) throw new Error("not a file");
      const entry = await version(file, info);
      const type = extname(file);
      const headers = {
        "Content-Type": TYPES[type] || "application/octet-stream",
        "Cache-Control": "no-cache",
        "Last-Modified": info.mtime.toUTCString(),
      };
      let body = entry.body;
      let tag = entry.key;
      if (compressible(file, entry.body.length)) {
        headers.Vary = "Accept-Encoding";
        const allowed = accepted(request.headers["accept-encoding"]);
        const encoding = ENCODINGS.find((e) => allowed.has(e.name));
        if (encoding) {
          body = await encoded(file, entry, encoding);
          headers["Content-Encoding"] = encoding.name;
          tag += "-" + encoding.name;
        }
      }
      headers.ETag = `"${tag}"`;
      if (request.headers["if-none-match"] === headers.ETag) {
        response.writeHead(304, headers).end();
        return;
      }
      headers["Content-Length"] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === "HEAD" ? undefined : body);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
    }
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir = ".", port = "8000"] = process.argv.slice(2);
  const server = await serve(dir, Number(port));
  console.log(`Serving ${resolve(dir)} on http://127.0.0.1:${server.address().port}/`);
}
