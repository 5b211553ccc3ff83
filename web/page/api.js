// calcframe's JavaScript API over the engine compiled to WebAssembly: the same plug-in exports, client
// library and diagram library as calcframe-host, in the page. makeCalcframe(CalcFrameEngine) returns
// the API; `await api.ready` before the first call. docs/web.md describes every function.
// wasmBinary: the engine's WebAssembly bytes, which the page carries in itself.
function makeCalcframe(engineFactory, wasmBinary) {
  'use strict';
  let M = null;
  const api = {};
  const doubles = (n) => M._malloc(8 * n);
  const readDoubles = (ptr, n) => Array.from(M.HEAPF64.subarray(ptr >> 3, (ptr >> 3) + n));

  // Calls fn with each string argument copied into the module's memory as UTF-8, then frees them.
  function withStrings(strings, fn) {
    const ptrs = strings.map((s) => {
      const n = M.lengthBytesUTF8(s) + 1;
      const p = M._malloc(n);
      M.stringToUTF8(s, p, n);
      return p;
    });
    try { return fn(...ptrs); } finally { ptrs.forEach((p) => M._free(p)); }
  }

  // A white as the host's --white reads it: "E", a table name, [X, Y, Z] or [x, y].
  function whiteText(white) {
    if (white === undefined || white === null) return '';
    if (Array.isArray(white) || ArrayBuffer.isView(white)) {
      if (white.length !== 2 && white.length !== 3) throw new RangeError('a white is a name, [X, Y, Z] or [x, y]');
      return Array.from(white, (v) => {
        if (typeof v !== 'number' || !Number.isFinite(v)) throw new RangeError('a white\'s numbers are finite');
        return String(v);  // the shortest text that reads back to the same double
      }).join(',');
    }
    return String(white);
  }
  // An observer as the host's --observer reads it: its field size (2, 10) or its name.
  const observerText = (options) => (options.observer === undefined ? '2' : String(options.observer));
  function drawOptions(o) {
    const legend = { right: 0, below: 1, none: 2 }[o.legend || 'right'];
    const fill = { default: 0, colours: 1, colors: 1, grey: 2, gray: 2, none: 3 }[o.fill || 'default'];
    if (legend === undefined) throw new RangeError('legend is right, below or none');
    if (fill === undefined) throw new RangeError('fill is colours, grey or none');
    const fontScale = o.fontScale === undefined ? 1 : Number(o.fontScale);
    if (!(fontScale >= 0.5 && fontScale <= 2)) throw new RangeError('fontScale takes 0.5 to 2');
    const cov = covariance(o);  // the coverage ellipse, where uXy is given
    const radius = cov === null ? 0 : Math.sqrt(-2 * Math.log(1 - coverageOf(o)));
    if (o.zoom !== undefined && o.zoom !== 'region') throw new RangeError('zoom is "region" (the frame on the region drawn)');
    return [Number(o.width || 0), Number(o.height || 0), fontScale, legend, fill, ...(cov || [0, 0, 0]), radius,
      o.zoom === 'region' ? 1 : 0, cov === null ? 0.95 : coverageOf(o)];
  }
  // Calls fn with the draw options of o copied into the module's memory (as many doubles as drawOptions
  // gives, which the exports read), then frees them.
  function withDrawOptions(o, fn) {
    const values = drawOptions(o), draw = doubles(values.length);
    try {
      M.HEAPF64.set(values, draw >> 3);
      return fn(draw);
    } finally { M._free(draw); }
  }
  // [u(x)^2, u(y)^2, cov(x, y)] of options.uXy = [u(x), u(y)] and options.rXy (default 0), or null.
  function covariance(o) {
    if (o.uXy === undefined || o.uXy === null) return null;
    const [ux, uy] = Array.from(o.uXy, Number), r = o.rXy === undefined ? 0 : Number(o.rXy);
    if (!(ux >= 0 && uy >= 0 && r >= -1 && r <= 1)) {
      throw new RangeError('uXy takes two standard uncertainties of 0 or more and rXy a correlation from -1 to 1');
    }
    return [ux * ux, uy * uy, r * ux * uy];
  }
  function coverageOf(o) {
    const p = o.coverage === undefined ? 0.95 : Number(o.coverage);
    if (!(p > 0 && p < 1)) throw new RangeError('coverage takes a probability between 0 and 1');
    return p;
  }
  function refused(status) {
    if (status === -100) throw new RangeError(M.UTF8ToString(M._cf_text()));
  }

  let reasonNames = {}, warningNames = [];

  // Every failure to start becomes the promise's rejection: without WebAssembly (a JIT-less browser, a
  // managed PC's policy) emscripten's start-up throws at once rather than rejecting.
  const started = new Promise((resolve, reject) => {
    if (typeof WebAssembly !== 'object') throw new Error('WebAssembly is not available in this browser');
    engineFactory({ wasmBinary }).then(resolve, reject);
  });
  api.ready = started.then((module) => {
    M = module;
    for (const entry of M.UTF8ToString(M._cf_names()).split(',')) {
      if (!entry) continue;
      const [code, name] = entry.split(':');
      if (code[0] === 'r') reasonNames[Number(code.slice(1))] = name;
      else warningNames.push([Number(code.slice(1)), name]);
    }
    // Where (x, y) is drawn in every diagram's viewBox: (left + (x - x0) * scale, top + (y1 - y) * scale).
    const f = doubles(7);
    M._cf_frame(f);
    const [left, top, scale, x0, y1, x1, y0] = readDoubles(f, 7);
    M._free(f);
    api.frame = Object.freeze({ left, top, scale, x0, y1, x1, y0 });
    api.observers = Object.freeze(M.UTF8ToString(M._cf_observers()).split(',').map((entry) => {
      const at = entry.indexOf(':');
      return Object.freeze({ degrees: Number(entry.slice(0, at)), label: entry.slice(at + 1) });
    }));
    api.regions = Object.freeze(M.UTF8ToString(M._cf_regions()).split(',').map((id) => id.trim()));
    api.whites = Object.freeze(['E'].concat(M.UTF8ToString(M._cf_white_names()).split(',').filter((n) => n !== 'E')));
    return api;
  });

  // One sample's export, fn(a, b, observer, white, out) filling n doubles: [status, doubles, text].
  function sampleCall(fn, a, b, options, n) {
    const out = doubles(n);
    try {
      const status = withStrings([observerText(options), whiteText(options.white)],
        (o, w) => fn(Number(a), Number(b), o, w, out));
      refused(status);
      return [status, readDoubles(out, n), M.UTF8ToString(M._cf_text())];
    } finally { M._free(out); }
  }

  // Dominant (or complementary) wavelength and excitation purity of (x, y): CalcFrame_Absolute's
  // status and doubles; reason (no result) or warning (a result of no real colour) in words.
  api.absolute = function (x, y, options = {}) {
    const [status, v, text] = sampleCall(M._cf_absolute, x, y, options, 16);
    const warnings = warningNames.filter(([bit]) => (v[3] & bit) !== 0).map(([, name]) => name);
    return {
      wavelength: v[0], purity: v[1], sign: v[2], status,
      reason: status === 1 ? '' : text,
      warning: status === 1 ? text : '',
      reasonCode: status === 1 ? '' : reasonNames[v[4]],
      warnings,
      colorimetricPurity: v[5], locus: [v[6], v[7]], purple: [v[8], v[9]], white: [v[10], v[11]],
    };
  };

  // The chromaticity of a wavelength (negative: complementary) and purity: CalcFrame_Invert for white
  // E, the client library's inverse under another white.
  api.invert = function (wavelength, purity, options = {}) {
    const [status, [x, y], reason] = sampleCall(M._cf_invert, wavelength, purity, options, 2);
    return { x, y, status, reason };
  };

  // The difference (sample - reference) of two chromaticities' results under one white, as
  // `calcframe-host difference` gives it: the plug-in's difference record, or the first failure's reason.
  api.difference = function (reference, sample, options = {}) {
    const out = doubles(3);
    try {
      const [x1, y1] = Array.from(reference, Number), [x2, y2] = Array.from(sample, Number);
      const status = withStrings([observerText(options), whiteText(options.white)],
        (o, w) => M._cf_difference(x1, y1, x2, y2, o, w, out));
      refused(status);
      const [wavelength, purity, sign] = readDoubles(out, 3);
      const text = M.UTF8ToString(M._cf_text());
      return { wavelength, purity, sign, status, reason: status === 1 ? '' : text, warning: status === 1 ? text : '' };
    } finally { M._free(out); }
  };

  // The chromaticity of tristimulus values X, Y, Z as the batch computes it; NaN with the reason where
  // X + Y + Z is not positive or a value not finite.
  api.xyFromXYZ = function (X, Y, Z) {
    const out = doubles(2);
    try {
      const status = M._cf_xy_of_xyz(Number(X), Number(Y), Number(Z), out);
      const [x, y] = readDoubles(out, 2);
      return { x, y, status, reason: M.UTF8ToString(M._cf_text()) };
    } finally { M._free(out); }
  };

  // Where the frame of the diagram these options draw lies, as api.frame: zoomed with zoom: 'region'.
  api.frameOf = function (options = {}) {
    const out = doubles(7);
    try {
      withDrawOptions(options, (draw) =>
        withStrings([options.region ? String(options.region) : ''], (r) => M._cf_frame_of(draw, r, out)));
      const [left, top, scale, x0, y1, x1, y0] = readDoubles(out, 7);
      return Object.freeze({ left, top, scale, x0, y1, x1, y0 });
    } finally { M._free(out); }
  };

  // The construction of (x, y) as `calcframe-host absolute --svg` draws it.
  api.diagramSvg = function (x, y, options = {}) {
    const p = withDrawOptions(options, (draw) =>
      withStrings([observerText(options), whiteText(options.white), options.region ? String(options.region) : ''],
        (o, w, r) => M._cf_sample_svg(Number(x), Number(y), o, w, draw, r)));
    if (p === 0) throw new RangeError(M.UTF8ToString(M._cf_text()));
    return M.UTF8ToString(p);
  };

  // Whether (x, y) lies in the region "SET/REGION", the signed margins (positive inside) in x, y and in
  // u'v', and the nearest edge: the host's --region (docs/conformance.md).
  api.conformance = function (x, y, region) {
    const out = doubles(3);
    try {
      const status = withStrings([String(region)], (r) => M._cf_conformance(Number(x), Number(y), r, out));
      refused(status);
      const [inside, marginXy, marginUv] = readDoubles(out, 3);
      return { inside: inside === 1, marginXy, marginUv, nearestEdge: M.UTF8ToString(M._cf_text()) };
    } finally { M._free(out); }
  };

  // The uncertainty of the result at (x, y) from options.uXy = [u(x), u(y)] (and rXy, coverage), with
  // options.region the probability inside it and the decision: the host's --u-xy (docs/uncertainty.md).
  api.uncertainty = function (x, y, options = {}) {
    const cov = covariance(options);
    if (cov === null) throw new RangeError('uncertainty needs uXy: [u(x), u(y)]');
    const input = doubles(4), out = doubles(6);
    try {
      M.HEAPF64.set([...cov, coverageOf(options)], input >> 3);
      const status = withStrings([observerText(options), whiteText(options.white), options.region ? String(options.region) : ''],
        (o, w, r) => M._cf_uncertainty(Number(x), Number(y), o, w, input, r, out));
      refused(status);
      const [uWavelength, uPurity, r, low, high, pInside] = readDoubles(out, 6);
      const text = M.UTF8ToString(M._cf_text());
      if (status !== 1) return { ok: false, reason: text, pInside };
      const [method, decision, why] = text.split('\n');
      return { ok: true, uWavelength, uPurity, r, low, high, method, why, pInside, decision };
    } finally { M._free(input); M._free(out); }
  };

  // The name of the set's region that holds (x, y), '' for none: the host's --classify.
  api.classify = function (x, y, set) {
    const p = withStrings([String(set)], (s) => M._cf_classify(Number(x), Number(y), s));
    if (p === 0) throw new RangeError(M.UTF8ToString(M._cf_text()));
    return M.UTF8ToString(p);
  };

  // The correlated colour temperature (K) and Duv of (x, y); NaN with the reason where there is none.
  api.cct = function (x, y) {
    const out = doubles(2);
    try {
      M._cf_cct(Number(x), Number(y), out);
      const [kelvin, duv] = readDoubles(out, 2);
      return { kelvin, duv, reason: M.UTF8ToString(M._cf_text()) };
    } finally { M._free(out); }
  };

  // A number as the host prints it for reading (nine decimals).
  api.rounded = (v) => M.UTF8ToString(M._cf_rounded(Number(v)));

  const delimiters = { '': 0, ',': 44, comma: 44, ';': 59, semicolon: 59, '\t': 9, tab: 9 };

  // A batch run in pieces: feed(bytes) returns the output bytes completed so far, finish() the rest
  // and the outcome. Every byte as `calcframe-host batch` writes it for the same file and options.
  api.batchSession = function (options = {}) {
    const delimiter = delimiters[options.delimiter === undefined ? '' : options.delimiter];
    if (delimiter === undefined) throw new RangeError('delimiter is comma, semicolon or tab');
    const decimalComma = options.decimalComma === undefined || options.decimalComma === null ? -1 : options.decimalComma ? 1 : 0;
    const xyz = Array.isArray(options.xyzColumns) ? options.xyzColumns.join(',') : options.xyzColumns || '';
    const b = withStrings([observerText(options), whiteText(options.white), options.xColumn || '', options.yColumn || '', xyz],
      (o, w, xc, yc, xyzc) => M._cf_batch_begin(o, w, delimiter, decimalComma, xc, yc, xyzc,
        options.locus ? 1 : 0, Number(options.maxRecord || 0), options.diagram ? 1 : 0));
    if (b === 0) throw new RangeError(M.UTF8ToString(M._cf_text()));
    // The output's first 64 KiB are kept for the preview; the rest only passes through.
    const head = [];
    let headBytes = 0;
    const taken = (p) => {
      const out = M.HEAPU8.slice(p, p + M._cf_batch_size(b));
      if (headBytes < 1 << 16 && out.length > 0) { head.push(out.subarray(0, (1 << 16) - headBytes)); headBytes += head.at(-1).length; }
      return out;
    };
    // The first rows of the output as the batch's reader splits them, the batch's columns first.
    function previewRows(rows) {
      const bytes = concat(head);
      const p = M._malloc(Math.max(1, bytes.length));
      M.HEAPU8.set(bytes, p);
      const text = M.UTF8ToString(M._cf_batch_preview(b, p, bytes.length, rows));
      M._free(p);
      return text === '' ? [] : text.split('\x1e').map((r) => r.split('\x1f'));
    }
    let open = true;
    const session = {};
    session.feed = function (bytes) {
      if (!open) throw new Error('the batch is finished');
      const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      const chunks = [];
      for (let at = 0; at < data.length; at += 1 << 18) {  // 256 KiB at a time: the module's memory stays small
        const piece = data.subarray(at, Math.min(data.length, at + (1 << 18)));
        const p = M._malloc(piece.length);
        M.HEAPU8.set(piece, p);
        chunks.push(taken(M._cf_batch_feed(b, p, piece.length)));
        M._free(p);
      }
      return chunks.length === 1 ? chunks[0] : concat(chunks);
    };
    session.finish = function () {
      const rest = taken(M._cf_batch_finish(b));
      const counts = (() => { const p = doubles(7); M._cf_batch_summary(b, p); const v = readDoubles(p, 7); M._free(p); return v; })();
      let svg = '';
      if (options.diagram) {
        const p = withDrawOptions(typeof options.diagram === 'object' ? options.diagram : {}, (draw) => M._cf_batch_svg(b, draw));
        if (p === 0) throw new RangeError(M.UTF8ToString(M._cf_text()));
        svg = M.UTF8ToString(p);
      }
      const outcome = {
        rest, exit: M._cf_batch_exit(b), error: M.UTF8ToString(M._cf_batch_error(b)),
        messages: M.UTF8ToString(M._cf_batch_messages(b)), svg,
        memoryBytes: M.HEAPU8.length,  // the module's memory: it grows, never shrinks, so its peak
        preview: previewRows(21),  // the header and the first 20 rows, as cells
        summary: options.diagram ? { rows: counts[0], unreadable: counts[1], dominant: counts[2], complementary: counts[3],
          noResult: counts[4], aboveHundred: counts[5], outsideFrame: counts[6] } : null,
      };
      M._cf_batch_end(b);
      open = false;
      return outcome;
    };
    session.cancel = function () { if (open) { M._cf_batch_end(b); open = false; } };
    return session;
  };

  // `calcframe-host batch` on csv (text, or the file's bytes) with these options, in full: the output
  // as `text` and `bytes`; `exit` as the host's (0 every row a result, 1 some row none, 2 the file
  // refused, with `error`); `messages`, what the host prints on standard error about rows; with
  // `diagram` the batch's `svg` and a `summary` of the rows.
  api.batchResult = function (csv, options = {}) {
    const input = typeof csv === 'string' ? new TextEncoder().encode(csv) : csv instanceof Uint8Array ? csv : new Uint8Array(csv);
    const session = api.batchSession(options);
    const head = session.feed(input);
    const outcome = session.finish();
    const bytes = concat([head, outcome.rest]);
    return { text: new TextDecoder().decode(bytes), bytes, exit: outcome.exit, error: outcome.error,
      messages: outcome.messages, svg: outcome.svg, summary: outcome.summary, memoryBytes: outcome.memoryBytes };
  };

  // The output CSV text of `calcframe-host batch` (each row's status and reason say which rows have no
  // result); a file the host refuses throws an Error with the host's message and `exit` 2.
  api.batch = function (csv, options = {}) {
    const r = api.batchResult(csv, options);
    if (r.exit === 2) throw Object.assign(new Error(r.error), { exit: r.exit });
    return r.text;
  };

  function concat(chunks) {
    const n = chunks.reduce((s, c) => s + c.length, 0);
    const out = new Uint8Array(n);
    let at = 0;
    for (const c of chunks) { out.set(c, at); at += c.length; }
    return out;
  }

  return api;
}
