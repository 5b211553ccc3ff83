// The page: one sample's construction with handles to drag, and a CSV file through the batch in a
// worker. Every number and the diagram come from the engine (calcframe, api.js); this file only wires
// the controls to it.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const wasm = Uint8Array.from(atob($('calcframe-wasm').textContent.trim()), (c) => c.charCodeAt(0));
  const calcframe = makeCalcframe(CalcFrameEngine, wasm);
  window.calcframe = calcframe;
  const workerSource = ['calcframe-engine', 'calcframe-api', 'calcframe-worker'].map((id) => $(id).textContent).join('\n;\n');
  const svgNs = 'http://www.w3.org/2000/svg';
  const view = { svg: '', result: null, x: NaN, y: NaN };

  // A number as typed: the host's forms (0.45, .45, 4.5e-1), and a decimal comma (0,45).
  function readNumber(text) {
    const t = text.trim().replace(/^([+-]?\d*),(\d+(?:[eE][+-]?\d+)?)$/, '$1.$2');
    return /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t) ? Number(t) : NaN;
  }

  function whiteOption() {
    if ($('white').value !== 'numbers') return $('white').value;
    const parts = $('white-numbers').value.split(/[\s,;]+/).filter((p) => p !== '');
    const values = parts.map(readNumber);
    if ((values.length !== 2 && values.length !== 3) || values.some((v) => !Number.isFinite(v))) {
      throw new RangeError('the white is three numbers X, Y, Z or two x, y');
    }
    return values;
  }
  const conditions = () => ({ observer: Number($('observer').value), white: whiteOption() });

  function show(result) {
    const ok = result !== null && result.status === 1;
    const complementary = ok && result.sign < 0;
    $('wavelength-label').textContent = complementary ? 'Complementary wavelength' : 'Dominant wavelength';
    $('wavelength').textContent = ok ? calcframe.rounded(result.wavelength) + ' nm' : '—';
    $('purity').textContent = ok ? calcframe.rounded(result.purity) + ' %' : '—';
    $('sign').textContent = ok ? (complementary ? '-1 (complementary)' : '+1 (dominant)') : '—';
    $('colorimetric').textContent = ok ? calcframe.rounded(result.colorimetricPurity) + ' %' : '—';
  }

  function update() {
    const x = readNumber($('x').value), y = readNumber($('y').value);
    $('x').setAttribute('aria-invalid', String(!Number.isFinite(x)));
    $('y').setAttribute('aria-invalid', String(!Number.isFinite(y)));
    $('white-numbers').hidden = $('white-numbers-label').hidden = $('white').value !== 'numbers';
    let c;
    try {
      c = conditions();
      if (!Number.isFinite(x) || !Number.isFinite(y)) throw new RangeError('x and y are numbers, such as 0.45');
      view.result = calcframe.absolute(x, y, c);
      // On a narrow screen the legend goes below the frame, so that the frame keeps the width.
      view.svg = calcframe.diagramSvg(x, y, { ...c, legend: $('figure').clientWidth < 640 ? 'below' : 'right' });
    } catch (e) {
      show(null);
      $('reason').textContent = e.message;
      return;
    }
    view.x = x;
    view.y = y;
    show(view.result);
    const r = view.result;
    $('reason').textContent = r.status === 1 ? (r.warning ? 'Warning: ' + r.warning : '') : 'No result: ' + r.reason;
    $('diagram').innerHTML = view.svg;
    placeHandles();
  }

  let pending = false;
  function scheduleUpdate() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => { pending = false; update(); });
  }

  // The handles sit on an overlay with the diagram's viewBox, so that a drag outlives each redraw.
  const overlay = $('handles');
  function handle(id, label) {
    let c = document.getElementById(id);
    if (c === null) {
      c = document.createElementNS(svgNs, 'circle');
      c.id = id;
      c.setAttribute('tabindex', '0');
      c.setAttribute('role', 'slider');
      c.setAttribute('aria-label', label);
      overlay.appendChild(c);
    }
    return c;
  }
  const toPx = (p) => {
    const f = calcframe.frame;
    return [f.left + (p[0] - f.x0) * f.scale, f.top + (f.y1 - p[1]) * f.scale];
  };
  function placeHandles() {
    const svg = $('diagram').querySelector('svg');
    overlay.setAttribute('viewBox', svg.getAttribute('viewBox'));
    overlay.style.height = svg.getBoundingClientRect().height + 'px';
    const f = calcframe.frame;
    const clampX = (v) => Math.min(Math.max(v, f.x0), 0.8), clampY = (v) => Math.min(Math.max(v, -0.05), f.y1);
    // At least 14 CSS pixels of radius, a fingertip's, however small the diagram is shown.
    const width = svg.getBoundingClientRect().width;
    const r = String(Math.max(11, width > 0 ? 14 * Number(svg.getAttribute('viewBox').split(' ')[2]) / width : 11));
    const s = handle('sample-handle', 'sample: arrow keys move it');
    const [sx, sy] = toPx([clampX(view.x), clampY(view.y)]);
    s.setAttribute('cx', sx); s.setAttribute('cy', sy); s.setAttribute('r', r);
    s.setAttribute('fill', 'rgba(31, 78, 156, 0.18)'); s.setAttribute('stroke', '#1f4e9c'); s.setAttribute('stroke-width', '1.5');
    s.setAttribute('aria-valuetext', `x ${view.x}, y ${view.y}`);
    const w = handle('white-handle', 'white point: arrow keys move it');
    const white = view.result.white;
    w.style.display = Number.isFinite(white[0]) && Number.isFinite(white[1]) ? '' : 'none';
    const [wx, wy] = toPx([clampX(white[0]), clampY(white[1])]);
    w.setAttribute('cx', wx); w.setAttribute('cy', wy); w.setAttribute('r', r);
    w.setAttribute('fill', 'rgba(0, 0, 0, 0.06)'); w.setAttribute('stroke', '#222'); w.setAttribute('stroke-width', '1.5');
    w.setAttribute('stroke-dasharray', '3 2');
    w.setAttribute('aria-valuetext', `x ${white[0]}, y ${white[1]}`);
  }

  const fixed = (v) => String(Number(v.toFixed(4)));  // what the fields show is what is computed
  function moveTo(which, x, y) {
    if (which === 'sample-handle') {
      $('x').value = fixed(x);
      $('y').value = fixed(y);
    } else {
      $('white').value = 'numbers';
      $('white-numbers').value = fixed(x) + ', ' + fixed(y);
    }
    scheduleUpdate();
  }
  function chromaticityAt(event) {
    const p = overlay.createSVGPoint();
    p.x = event.clientX;
    p.y = event.clientY;
    const q = p.matrixTransform(overlay.getScreenCTM().inverse());
    const f = calcframe.frame;
    return [f.x0 + (q.x - f.left) / f.scale, f.y1 - (q.y - f.top) / f.scale];
  }
  let dragging = null;
  overlay.addEventListener('pointerdown', (event) => {
    if (!(event.target instanceof SVGCircleElement)) return;
    dragging = event.target.id;
    try { event.target.setPointerCapture(event.pointerId); } catch (e) { /* a pointer the browser does not track */ }
    event.target.focus();
    event.preventDefault();
  });
  overlay.addEventListener('pointermove', (event) => {
    if (dragging === null) return;
    const [x, y] = chromaticityAt(event);
    moveTo(dragging, x, y);
  });
  const endDrag = () => { dragging = null; };
  overlay.addEventListener('pointerup', endDrag);
  overlay.addEventListener('pointercancel', endDrag);
  overlay.addEventListener('keydown', (event) => {
    const step = event.shiftKey ? 0.01 : 0.001;
    const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] }[event.key];
    if (d === undefined || !(event.target instanceof SVGCircleElement)) return;
    event.preventDefault();
    // From what the fields say now: several keys may come before the next redraw.
    let from = view.result.white;
    if (event.target.id === 'sample-handle') from = [readNumber($('x').value), readNumber($('y').value)];
    else if ($('white').value === 'numbers') {
      const v = $('white-numbers').value.split(/[\s,;]+/).filter((p) => p !== '').map(readNumber);
      if (v.length === 2) from = v;
    }
    if (!from.every(Number.isFinite)) return;
    moveTo(event.target.id, from[0] + d[0], from[1] + d[1]);
  });
  new ResizeObserver(() => { if (view.result !== null) placeHandles(); }).observe($('diagram'));
  window.addEventListener('resize', scheduleUpdate);  // the legend's place follows the width

  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  $('download-svg').addEventListener('click', () => download(new Blob([view.svg], { type: 'image/svg+xml' }), 'calcframe-diagram.svg'));
  $('download-png').addEventListener('click', () => {
    const [, , w, h] = $('diagram').querySelector('svg').getAttribute('viewBox').split(' ').map(Number);
    const image = new Image();
    const url = URL.createObjectURL(new Blob([view.svg], { type: 'image/svg+xml' }));
    image.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = Math.round(w * 2);
      canvas.height = Math.round(h * 2);
      const g = canvas.getContext('2d');
      g.fillStyle = 'white';
      g.fillRect(0, 0, canvas.width, canvas.height);
      g.drawImage(image, 0, 0, canvas.width, canvas.height);
      URL.revokeObjectURL(url);
      canvas.toBlob((png) => download(png, 'calcframe-diagram.png'), 'image/png');
    };
    image.src = url;
  });

  // The CSV file: the batch in a worker of its own, so that a million rows never hold up the page.
  let worker = null;
  // The batch's state on <body data-batch>: running, done, refused, failed or cancelled.
  const batchState = (state) => { document.body.dataset.batch = state; };
  function stopWorker() {
    if (worker !== null) worker.terminate();
    worker = null;
    $('progress-row').hidden = true;
  }
  function runBatch(file) {
    stopWorker();
    let c;
    try { c = conditions(); } catch (e) { $('summary').textContent = e.message; return; }
    $('download').hidden = true;
    $('batch-figure').hidden = true;
    $('preview').textContent = '';
    $('summary').textContent = `Reading ${file.name}…`;
    batchState('running');
    $('progress').value = 0;
    $('progress-row').hidden = false;
    const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'progress') {
        $('progress').value = m.total > 0 ? m.done / m.total : 1;
      } else if (m.type === 'refused') {
        stopWorker();
        $('summary').textContent = m.message;
        batchState('refused');
      } else if (m.type === 'done') {
        stopWorker();
        finished(file, m);
      }
    };
    worker.onerror = (event) => {
      stopWorker();
      $('summary').textContent = 'The batch stopped: ' + event.message;
      batchState('failed');
    };
    const decimal = { '': undefined, point: false, comma: true }[$('decimal').value];
    worker.postMessage({ wasm, file, options: { observer: c.observer, white: c.white, locus: $('locus').checked, diagram: true,
      xColumn: $('x-column').value.trim(), yColumn: $('y-column').value.trim(), xyzColumns: $('xyz-columns').value.trim(),
      delimiter: $('delimiter').value, decimalComma: decimal } });
  }
  function finished(file, m) {
    const s = m.summary, n = (v) => v.toLocaleString('en-US');
    if (m.exit === 2 || m.exit === 3) {
      $('summary').textContent = `${file.name} was refused: ${m.error}. No result was written.`;
      batchState('refused');
      return;
    }
    const parts = [`${n(s.rows + s.unreadable)} rows in ${m.seconds.toFixed(m.seconds < 10 ? 2 : 1)} s: ${n(s.dominant)} dominant, ${n(s.complementary)} complementary`];
    if (s.noResult > 0 || s.unreadable > 0) parts.push(`${n(s.noResult + s.unreadable)} without a result (${n(s.unreadable)} unreadable; the reason column says why)`);
    if (s.aboveHundred > 0) parts.push(`${n(s.aboveHundred)} with purity above 100 % (outside the spectral locus)`);
    $('summary').textContent = parts.join('; ') + '.';
    const blob = new Blob(m.chunks, { type: 'text/csv' });
    const a = $('download');
    if (a.href) URL.revokeObjectURL(a.href);
    a.href = URL.createObjectURL(blob);
    a.download = file.name.replace(/(\.[^.]*)?$/, '-results.csv');
    a.textContent = `Download the results (${a.download}, ${n(blob.size)} bytes)`;
    a.hidden = false;
    // The first rows as they are written: the output's lines, not a second reading of its fields.
    const first = [];
    for (let i = 0, n = 0; i < m.chunks.length && n < 1 << 16; n += m.chunks[i].length, ++i) first.push(m.chunks[i]);
    const head = new TextDecoder().decode(new Uint8Array(first.flatMap((c) => Array.from(c.subarray(0, 1 << 16)))).subarray(0, 1 << 16));
    $('preview').textContent = '';
    const rows = head.split(/\r?\n/).slice(0, 21).filter((line, i, all) => i < all.length - 1 || line !== '');
    for (const line of rows) {
      const tr = document.createElement('tr');
      const td = document.createElement('td');
      td.textContent = line;
      tr.appendChild(td);
      $('preview').appendChild(tr);
    }
    $('batch-diagram').innerHTML = m.svg;
    $('batch-figure').hidden = false;
    document.body.dataset.batchMemory = String(m.memoryBytes);
    batchState('done');
  }
  $('csv').addEventListener('change', () => {
    if ($('csv').files.length > 0) runBatch($('csv').files[0]);
    $('csv').value = '';  // the same file chosen again, after it was edited, runs again
  });
  $('cancel').addEventListener('click', () => {
    stopWorker();
    $('summary').textContent = 'Cancelled: no result was written.';
    batchState('cancelled');
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer.files.length > 0) runBatch(event.dataTransfer.files[0]);
  });
  drop.addEventListener('keydown', (event) => {
    if (event.target === drop && (event.key === 'Enter' || event.key === ' ')) { event.preventDefault(); $('csv').click(); }
  });

  for (const id of ['x', 'y', 'white-numbers']) $(id).addEventListener('input', scheduleUpdate);
  for (const id of ['observer', 'white']) $(id).addEventListener('change', update);
  $('inputs').addEventListener('submit', (event) => event.preventDefault());

  calcframe.ready.then(() => {
    for (const name of calcframe.whites) {
      const o = document.createElement('option');
      o.value = name;
      o.textContent = name === 'E' ? 'E (equal energy)' : name;
      $('white').appendChild(o);
    }
    const o = document.createElement('option');
    o.value = 'numbers';
    o.textContent = 'X, Y, Z or x, y…';
    $('white').appendChild(o);
    update();
    document.body.dataset.ready = 'true';
  }, (e) => {
    $('reason').textContent = 'This browser could not start the calculation (it needs WebAssembly): ' + e;
  });
}());
