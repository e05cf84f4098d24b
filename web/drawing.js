// The drawing side of the page's screen (web/screen.js): it scales and shows
// the pictures the machine composes. drawing_worker.js runs it in a worker
// that owns the canvas; without one, the screen runs it on the page's thread.

// The crisp scale, as the window's (pc/front_ends/common/sharp_scaler.h):
// every emulated pixel is first made a whole number of pixels wide and tall
// (the same for every pixel, so no column comes out wider than another),
// enough that the rest only shrinks, and that picture is brought to the
// canvas's size with linear filtering, which blends only where two pixels
// meet, over at most one canvas pixel. The unit tests hold this factor to
// the machine's own.
export function wholeFactor(source, target) {
  return Math.max(1, Math.ceil(target / source));
}

// The drawing side: the pictures the machine sent, each shown once on the
// browser's next animation frame, the newest in place of one still waiting.
// It runs in a worker that owns the canvas when the browser can hand it one,
// so that scaling and showing the picture costs the page's own thread
// nothing; otherwise on the page's thread. `reply(message, transfer)`
// answers the page. A picture's indexes come in a buffer lent by the page,
// or by the program's side straight through a channel the page made between
// the two: each goes back to its sender once no picture held here uses it,
// so that a picture crosses without being copied on the way or made anew.
export function drawingSide(scope, reply) {
  // Colour indexes and palette as textures; the fragment shader looks the
  // colours up and scales. The four pixels a canvas pixel may fall between
  // are looked up before blending: indexes cannot be blended.
  const VERTEX_SHADER = `#version 300 es
  in vec2 corner;
  void main() { gl_Position = vec4(corner, 0.0, 1.0); }`;
  const FRAGMENT_SHADER = `#version 300 es
  precision highp float;
  precision highp int;
  uniform highp usampler2D indexes;
  uniform sampler2D palette;
  uniform ivec2 source;
  uniform ivec2 factor;
  uniform vec2 target;
  out vec4 colour;

  // Along one axis: the two emulated pixels a canvas pixel centre lies
  // between in the enlarged picture, and the weight of the second.
  void taps(float centre, int size, int k, float canvas, out int first, out int second,
            out float weight) {
    int enlarged = size * k;
    float at = max(centre * float(enlarged) / canvas - 0.5, 0.0);
    int i = int(floor(at));
    weight = at - float(i);
    if (i >= enlarged - 1) { i = enlarged - 1; weight = 0.0; }
    first = i / k;
    second = (i + 1) / k;
    if (weight == 0.0 || second == first) { second = first; weight = 0.0; }
  }

  vec3 lookup(int x, int y) {
    uint index = texelFetch(indexes, ivec2(x, y), 0).r;
    return texelFetch(palette, ivec2(int(index), 0), 0).rgb;
  }

  void main() {
    int x0, x1, y0, y1;
    float wx, wy;
    taps(gl_FragCoord.x, source.x, factor.x, target.x, x0, x1, wx);
    // Canvas rows count from the top, the framebuffer's from the bottom.
    taps(target.y - gl_FragCoord.y, source.y, factor.y, target.y, y0, y1, wy);
    vec3 top = mix(lookup(x0, y0), lookup(x1, y0), wx);
    vec3 bottom = mix(lookup(x0, y1), lookup(x1, y1), wx);
    colour = vec4(mix(top, bottom, wy), 1.0);
  }`;

  class WebGlRenderer {
    constructor(canvas, gl) {
      this.kind = "webgl";
      this.canvas = canvas;
      this.gl = gl;
      this.setUp();
      // Told when a lost context came back: the textures are new and empty.
      this.restored = () => {};
      canvas.addEventListener("webglcontextlost", (e) => e.preventDefault());
      canvas.addEventListener("webglcontextrestored", () => {
        this.setUp();
        this.restored();
      });
    }

    setUp() {
      const gl = this.gl;
      const shader = (type, text) => {
        const s = gl.createShader(type);
        gl.shaderSource(s, text);
        gl.compileShader(s);
        if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
        return s;
      };
      const program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER, VERTEX_SHADER));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER, FRAGMENT_SHADER));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
      gl.useProgram(program);
      this.uniforms = {};
      for (const name of ["indexes", "palette", "source", "factor", "target"])
        this.uniforms[name] = gl.getUniformLocation(program, name);
      const corners = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, corners);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
      const at = gl.getAttribLocation(program, "corner");
      gl.enableVertexAttribArray(at);
      gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
      const texture = (unit) => {
        const t = gl.createTexture();
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, t);
        for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, p, gl.NEAREST);
        for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, p, gl.CLAMP_TO_EDGE);
        return t;
      };
      texture(0);
      texture(1);
      gl.uniform1i(this.uniforms.indexes, 0);
      gl.uniform1i(this.uniforms.palette, 1);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
      this.size = null;
      this.colours = new Uint8Array(768);
      this.hasColours = false;
    }

    // A new picture: its indexes, and its colours if they changed.
    changed(p) {
      const gl = this.gl;
      gl.activeTexture(gl.TEXTURE0);
      if (!this.size || this.size.width !== p.width || this.size.height !== p.height) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8UI, p.width, p.height, 0, gl.RED_INTEGER, gl.UNSIGNED_BYTE, p.indexes);
        this.size = { width: p.width, height: p.height };
        gl.uniform2i(this.uniforms.source, p.width, p.height);
      } else {
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, p.width, p.height, gl.RED_INTEGER, gl.UNSIGNED_BYTE, p.indexes);
      }
      if (!this.hasColours || !sameBytes(this.colours, p.colours)) {
        this.colours.set(p.colours);
        this.hasColours = true;
        gl.activeTexture(gl.TEXTURE1);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB8, 256, 1, 0, gl.RGB, gl.UNSIGNED_BYTE, this.colours);
      }
    }

    draw(p, width, height) {
      const gl = this.gl;
      if (this.canvas.width !== width || this.canvas.height !== height) {
        this.canvas.width = width;
        this.canvas.height = height;
      }
      gl.viewport(0, 0, width, height);
      gl.uniform2i(this.uniforms.factor, wholeFactor(p.width, width), wholeFactor(p.height, height));
      gl.uniform2f(this.uniforms.target, width, height);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    // Only good in the task that drew: the canvas keeps no picture beyond it.
    read() {
      const gl = this.gl,
        width = this.canvas.width,
        height = this.canvas.height;
      const upside = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, upside);
      const rgba = new Uint8Array(upside.length);
      for (let y = 0; y < height; ++y)
        rgba.set(upside.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
      return { width, height, rgba };
    }
  }

  // Without WebGL: the picture drawn once at the whole factor's size, which
  // the browser's compositor then brings to the canvas's place on the page.
  class CanvasRenderer {
    constructor(canvas) {
      this.kind = "2d";
      this.canvas = canvas;
      this.context = canvas.getContext("2d", { alpha: false });
      this.small = new OffscreenCanvas(1, 1);
      this.smallContext = this.small.getContext("2d", { alpha: false });
      this.image = null;
    }

    changed(p) {
      if (!this.image || this.image.width !== p.width || this.image.height !== p.height) {
        this.small.width = p.width;
        this.small.height = p.height;
        this.image = new ImageData(p.width, p.height);
      }
      const words = new Uint32Array(256);
      for (let i = 0; i < 256; ++i)
        words[i] = 0xff000000 | (p.colours[i * 3 + 2] << 16) | (p.colours[i * 3 + 1] << 8) | p.colours[i * 3];
      const out = new Uint32Array(this.image.data.buffer);
      for (let i = 0; i < p.width * p.height; ++i) out[i] = words[p.indexes[i]];
      this.smallContext.putImageData(this.image, 0, 0);
    }

    draw(p, width, height) {
      const w = p.width * wholeFactor(p.width, width),
        h = p.height * wholeFactor(p.height, height);
      if (this.canvas.width !== w || this.canvas.height !== h) {
        this.canvas.width = w;
        this.canvas.height = h;
      }
      this.context.imageSmoothingEnabled = false;
      this.context.drawImage(this.small, 0, 0, w, h);
    }

    read() {
      const { width, height } = this.canvas;
      return { width, height, rgba: this.context.getImageData(0, 0, width, height).data };
    }
  }

  // `choice`: "webgl" or "2d" to have that one whatever it costs.
  function makeRenderer(canvas, choice) {
    // WebGL drawn without a graphics card costs more than the canvas's own
    // drawing: the browser reads every picture back.
    const gl =
      choice === "2d"
        ? null
        : canvas.getContext("webgl2", {
            alpha: false,
            antialias: false,
            depth: false,
            stencil: false,
            preserveDrawingBuffer: false,
            failIfMajorPerformanceCaveat: choice !== "webgl",
          });
    if (gl) {
      try {
        return new WebGlRenderer(canvas, gl);
      } catch (e) {
        console.warn("page: WebGL cannot draw the picture, the canvas will:", e.message);
      }
    }
    return new CanvasRenderer(canvas);
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  let canvas = null,
    renderer = null;
  let pending = null,
    onScreen = null,
    box = null,
    graphics = false;
  let scheduled = false,
    redraw = false;

  // A context the GPU gave back is empty: the picture on show goes in again.
  function restored() {
    if (onScreen) renderer.changed(onScreen);
    redraw = true;
    schedule();
  }

  // The program's side of the page (web/program.js), which sends its
  // pictures here itself: a port of a channel the page made between the two.
  let program = null;
  // Which program's pictures these are: the page's count of them, so that it
  // knows a "drawn" of the one before from one of its own.
  let generation = 0;

  // Buffers of pictures no longer held here, going back to whoever sent
  // them with the next "drawn": one message a frame either way.
  let returning = [],
    returningToProgram = [];
  function giveBack(p) {
    if (p) (p.fromProgram ? returningToProgram : returning).push(p.indexes);
  }

  function schedule() {
    if (scheduled) return;
    scheduled = true;
    scope.requestAnimationFrame(draw);
  }

  function draw() {
    scheduled = false;
    if (pending) {
      giveBack(onScreen);
      onScreen = pending;
      pending = null;
      renderer.changed(onScreen);
      redraw = true;
    }
    if (!redraw || !onScreen || !box || !graphics) return;
    redraw = false;
    renderer.draw(onScreen, box.width, box.height);
    reply(
      { kind: "drawn", number: onScreen.number, generation, spare: returning },
      returning.map((b) => b.buffer),
    );
    returning = [];
    if (program && returningToProgram.length)
      program.postMessage(
        { kind: "spare", buffers: returningToProgram },
        returningToProgram.map((b) => b.buffer),
      );
    returningToProgram = [];
  }

  const receive = (m) => {
    switch (m.kind) {
      case "canvas":
        canvas = m.canvas;
        renderer = makeRenderer(canvas, m.renderer);
        renderer.restored = restored;
        reply({ kind: "renderer", renderer: renderer.kind });
        break;
      case "graphics":
        graphics = m.on;
        if (!graphics) {
          giveBack(pending);
          pending = null;
        } else redraw = true;
        schedule();
        break;
      case "picture":
        giveBack(pending); // passed over
        pending = m.picture;
        schedule();
        break;
      case "program":
        // The program's pictures come straight from its side, its buffers
        // going back the same way; a new program's channel ends the last one's.
        if (program) program.close();
        returningToProgram = [];
        // Nothing of the last program's is drawn again.
        pending = null;
        onScreen = null;
        generation = m.generation;
        program = m.port;
        if (program)
          program.onmessage = (e) => {
            if (e.data.kind === "picture")
              receive({ kind: "picture", picture: { ...e.data.picture, fromProgram: true } });
          };
        break;
      case "size":
        box = m.box;
        redraw = true;
        schedule();
        break;
      case "lose-context": {
        // Tests: the GPU takes the context away, and gives it back.
        const lose = renderer.gl && renderer.gl.getExtension("WEBGL_lose_context");
        if (lose) {
          lose.loseContext();
          scope.setTimeout(() => lose.restoreContext(), 0);
        }
        break;
      }
      case "read":
        // Drawn again and read in the same task: a canvas keeps no picture
        // beyond the task that drew it.
        if (onScreen && box) renderer.draw(onScreen, box.width, box.height);
        reply({
          kind: "read",
          id: m.id,
          scaled: onScreen && box ? { number: onScreen.number, renderer: renderer.kind, ...renderer.read() } : null,
        });
        break;
    }
  };
  return receive;
}
