// The library's documents (README.md, the reference) shown in the page as a
// reader expects them, not as the raw Markdown a browser would show: the
// gallery's links open them here, at the section they name
// (?doc=README.md#your-own-program). The Markdown is korvel's own, so this
// reads what those files use: headings, paragraphs, lists, tables, fenced
// code, and inline code, emphasis and links; every piece of text is put in
// as text, never as markup.
const view = document.getElementById("document");
const body = view && view.querySelector(".document-body");

// The id GitHub gives a heading, which the documents' own links use.
const slug = (text) =>
  text
    .toLowerCase()
    .replace(/[^\p{L}\p{N} _-]/gu, "")
    .replace(/ /g, "-");

// Inline code, links, pictures (their words, the files are not beside the
// page), bold and emphasis, into `parent`.
function inline(parent, text) {
  const pattern =
    /`([^`]+)`|!\[([^\]]*)\]\([^)]*\)|\[([^\]]+)\]\(([^)\s]+)\)|\*\*([^*]+)\*\*|\*([^*]+)\*|<(https?:[^>]+)>/;
  for (let rest = text; rest;) {
    const m = rest.match(pattern);
    if (!m) {
      parent.append(rest);
      break;
    }
    parent.append(rest.slice(0, m.index));
    if (m[1] !== undefined) {
      const code = document.createElement("code");
      code.textContent = m[1];
      parent.append(code);
    } else if (m[2] !== undefined) {
      const em = document.createElement("em");
      em.textContent = `(picture: ${m[2]})`;
      parent.append(em);
    } else if (m[3] !== undefined) {
      const a = document.createElement("a");
      a.href = linkFor(m[4]);
      inline(a, m[3]);
      parent.append(a);
    } else if (m[5] !== undefined || m[6] !== undefined) {
      const e = document.createElement(m[5] !== undefined ? "strong" : "em");
      inline(e, m[5] ?? m[6]);
      parent.append(e);
    } else {
      const a = document.createElement("a");
      a.href = a.textContent = m[7];
      parent.append(a);
    }
    rest = rest.slice(m.index + m[0].length);
  }
}

// A link of a document: another of the page's documents opens here too.
function linkFor(target) {
  if (target.startsWith("#")) return `?doc=${encodeURIComponent(current)}${target}`;
  const m = target.match(/^(?:\.\/|docs\/)?([\w.-]+\.md)(#.*)?$/);
  if (m && ["README.md", "reference.md"].includes(m[1])) return `?doc=${m[1]}${m[2] || ""}`;
  return target;
}

const cells = (line) =>
  line
    .replace(/^\|/, "")
    .replace(/\|$/, "")
    .split("|")
    .map((c) => c.trim());

function render(text) {
  const out = [];
  const lines = text.split("\n");
  // The paragraph or list item being read: its words are set once whole,
  // since a link or an emphasis may run over a line's end.
  let list = null,
    open = null;
  const flush = () => {
    if (open) inline(open.element, open.words.join(" "));
    open = null;
  };
  const close = () => {
    flush();
    list = null;
  };
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i];
    if (/^```/.test(line)) {
      close();
      const pre = document.createElement("pre"),
        code = document.createElement("code");
      const block = [];
      while (++i < lines.length && !/^```/.test(lines[i])) block.push(lines[i]);
      code.textContent = block.join("\n");
      pre.append(code);
      pre.tabIndex = 0;
      out.push(pre);
    } else if (/^<!--.*-->$/.test(line.trim()) || !line.trim()) {
      close();
    } else if (/^#{1,6} /.test(line)) {
      close();
      const [, hashes, words] = line.match(/^(#+) (.*)$/);
      const h = document.createElement(`h${hashes.length}`);
      inline(h, words);
      h.id = slug(h.textContent);
      out.push(h);
    } else if (/^\|/.test(line) && /^\|[\s|:-]+\|$/.test(lines[i + 1] || "")) {
      close();
      const table = document.createElement("table"),
        head = table.createTHead().insertRow();
      // An empty corner heads nothing: a cell, not a header without words.
      for (const c of cells(line)) {
        const cell = document.createElement(c.trim() ? "th" : "td");
        inline(cell, c);
        head.append(cell);
      }
      const tbody = table.createTBody();
      for (i += 2; i < lines.length && /^\|/.test(lines[i]); ++i) {
        const row = tbody.insertRow();
        for (const c of cells(lines[i])) inline(row.insertCell(), c);
      }
      --i;
      const wrap = document.createElement("div");
      wrap.className = "document-table";
      wrap.tabIndex = 0;
      wrap.append(table);
      out.push(wrap);
    } else if (/^\s*[-*] /.test(line)) {
      flush();
      if (!list) {
        list = document.createElement("ul");
        out.push(list);
      }
      const li = document.createElement("li");
      list.append(li);
      open = { element: li, words: [line.replace(/^\s*[-*] /, "")] };
    } else if (open) {
      open.words.push(line.trim());
    } else {
      const p = document.createElement("p");
      out.push(p);
      open = { element: p, words: [line.trim()] };
    }
  }
  close();
  return out;
}

let current = null;

// Shows document `name` (one of the page's), at `section` when given.
async function show(name, section) {
  if (current !== name) {
    current = name;
    body.replaceChildren("Loading…");
    try {
      const response = await fetch(`docs/${name}`);
      if (!response.ok) throw new Error(`the server answered ${response.status}`);
      body.replaceChildren(...render(await response.text()));
    } catch (e) {
      body.replaceChildren(`docs/${name} could not be loaded: ${e.message}.`);
    }
  }
  const at = section && document.getElementById(decodeURIComponent(section));
  if (at) at.scrollIntoView();
  else window.scrollTo(0, 0);
}

// The page's router asks whether the address names a document.
export const documents = {
  route(params, hash) {
    if (!view) return false;
    const name = params.get("doc");
    const shown = ["README.md", "reference.md"].includes(name);
    view.hidden = !shown;
    if (!shown) return false;
    document.body.dataset.view = "document";
    document.title = `${name}: korvel`;
    show(name, hash.slice(1));
    return true;
  },
};
