// The page: one sample's fields, results and diagram (with its handles, handles.js), the diagram's
// downloads, and the CSV box (batch_panel.js). Every number and the diagram come from the engine
// (calcframe, api.js); these files only wire the controls to it.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const wasm = Uint8Array.from(atob($('calcframe-wasm').textContent.trim()), (c) => c.charCodeAt(0));
  let calcframe;
  try {
    calcframe = makeCalcframe(CalcFrameEngine, wasm);
  } catch (e) {  // api.js turns start-up failures into a rejected `ready`; anything else still says so
    calcframe = { ready: Promise.reject(e) };
  }
  window.calcframe = calcframe;
  const workerSource = ['calcframe-engine', 'calcframe-api', 'calcframe-worker'].map((id) => $(id).textContent).join('\n;\n');
  const view = { svg: '', result: null, x: NaN, y: NaN };

  // A number as typed: the host's forms (0.45, .45, 4.5e-1), and a decimal comma (0,45).
  function readNumber(text) {
    const t = text.trim().replace(/^([+-]?\d*),(\d+(?:[eE][+-]?\d+)?)$/, '$1.$2');
    return /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t) ? Number(t) : NaN;
  }

  // A white's numbers: separated by commas or blanks, or, where a semicolon separates them, by
  // semicolons and blanks with decimal commas inside (95,047; 100; 108,883).
  const numbersOf = (text) => text.split(text.includes(';') ? /[\s;]+/ : /[\s,]+/).filter((p) => p !== '').map(readNumber);

  function whiteOption() {
    if ($('white').value !== 'numbers') return $('white').value;
    const values = numbersOf($('white-numbers').value);
    if ((values.length !== 2 && values.length !== 3) || values.some((v) => !Number.isFinite(v))) {
      throw new RangeError('the white is three numbers X, Y, Z or two x, y');
    }
    return values;
  }
  const conditions = () => ({ observer: Number($('observer').value), white: whiteOption() });

  // The fields of the way the sample is entered, each marked where it is no number.
  const entryFields = { xy: ['x', 'y'], XYZ: ['tri-x', 'tri-y', 'tri-z'], inverse: ['inv-wavelength', 'inv-purity'] };
  function typedNumbers(mode) {
    return entryFields[mode].map((id) => {
      const v = readNumber($(id).value);
      $(id).setAttribute('aria-invalid', String(!Number.isFinite(v)));
      return v;
    });
  }

  // The sample's chromaticity as entered: x, y typed; from X, Y, Z as the batch computes it; or the
  // inverse of a wavelength and purity under the white, as `calcframe-host invert` gives it. Returns
  // [x, y, what the page says of a computed chromaticity ('' for a typed one)].
  function sampleXy(c) {
    const mode = $('entry').value;
    for (const [m, ids] of Object.entries(entryFields)) {
      if (m !== mode) for (const id of ids) $(id).removeAttribute('aria-invalid');
    }
    const v = typedNumbers(mode);
    if (mode === 'xy') {
      if (!v.every(Number.isFinite)) throw new RangeError('x and y are numbers, such as 0.45');
      return [v[0], v[1], ''];
    }
    const at = (r) => `x ${calcframe.rounded(r.x)}, y ${calcframe.rounded(r.y)}`;
    if (mode === 'XYZ') {
      if (!v.every(Number.isFinite)) throw new RangeError('X, Y and Z are numbers, such as 41.24, 35.76, 18.05');
      const r = calcframe.xyFromXYZ(...v);
      if (r.status !== 1) throw new RangeError('No chromaticity: ' + r.reason);
      return [r.x, r.y, `${at(r)}, from X, Y, Z`];
    }
    if (!v.every(Number.isFinite)) throw new RangeError('the wavelength (nm) and the purity (%) are numbers, such as 585 and 60');
    const r = calcframe.invert(v[0], v[1], c);
    if (r.status !== 1) throw new RangeError('No inverse: ' + r.reason);
    return [r.x, r.y, `${at(r)}: the inverse of ${$('inv-wavelength').value.trim()} nm, ${$('inv-purity').value.trim()} %`];
  }

  // The difference (sample - reference) where a reference x, y is typed, as `calcframe-host difference` prints it.
  function showDifference(x, y, c) {
    const typed = [$('ref-x').value.trim(), $('ref-y').value.trim()];
    const none = typed[0] === '' && typed[1] === '';
    const ref = typed.map(readNumber);
    ['ref-x', 'ref-y'].forEach((id, i) => $(id).setAttribute('aria-invalid', String(!none && !Number.isFinite(ref[i]))));
    if (none) return '';
    if (!ref.every(Number.isFinite)) return 'Difference: the reference x and y are numbers, such as 0.45';
    const d = calcframe.difference(ref, [x, y], c);
    if (d.status !== 1) return `Difference: none (${d.reason})`;
    return `Difference (sample − reference): dominant wavelength ${calcframe.rounded(d.wavelength)} nm, ` +
      `excitation purity ${calcframe.rounded(d.purity)} %` + (d.warning ? `; warning: ${d.warning}` : '');
  }

  // The region asked for ('' for none) and u(x), u(y) where both are typed (null for none).
  function extras() {
    const region = $('region').value;
    const typed = [$('u-x').value.trim(), $('u-y').value.trim()];
    if (typed[0] === '' && typed[1] === '') return { region, uXy: null };
    const u = typed.map(readNumber);
    if (!u.every((v) => v >= 0)) throw new RangeError('u(x) and u(y) are standard uncertainties of 0 or more, such as 0.0015');
    return { region, uXy: u };
  }

  // The region's pass or fail with its margins, and the result's uncertainty, as the host prints them.
  function showExtras(x, y, c, e) {
    $('region-result').textContent = '';
    $('uncertainty-result').textContent = '';
    if (e.region) {
      const k = calcframe.conformance(x, y, e.region);
      $('region-result').textContent = `Region ${e.region}: ${k.inside ? 'pass: inside' : 'fail: outside'} by ` +
        `${calcframe.rounded(Math.abs(k.marginXy))} in x, y (${calcframe.rounded(Math.abs(k.marginUv))} in u′v′), nearest edge: ${k.nearestEdge}`;
    }
    if (e.uXy !== null) {
      const u = calcframe.uncertainty(x, y, { ...c, uXy: e.uXy, region: e.region || undefined });
      $('uncertainty-result').textContent = !u.ok ? `Uncertainty: none (${u.reason})`
        : `u(wavelength) ${calcframe.rounded(u.uWavelength)} nm, u(purity) ${calcframe.rounded(u.uPurity)} % ` +
          `(${u.method === 'gum' ? 'GUM first order' : 'Monte Carlo: ' + u.why}); 95 % interval ` +
          `[${calcframe.rounded(u.low)}, ${calcframe.rounded(u.high)}] nm` +
          (e.region ? `; p inside ${u.pInside.toFixed(4)}: ${u.decision}` : '');
    }
  }

  function show(result) {
    const ok = result !== null && result.status === 1;
    const complementary = ok && result.sign < 0;
    $('wavelength-label').textContent = complementary ? 'Complementary wavelength' : 'Dominant wavelength';
    $('wavelength').textContent = ok ? calcframe.rounded(result.wavelength) + ' nm' : '—';
    $('purity').textContent = ok ? calcframe.rounded(result.purity) + ' %' : '—';
    $('sign').textContent = ok ? (complementary ? '-1 (complementary)' : '+1 (dominant)') : '—';
    $('colorimetric').textContent = ok ? calcframe.rounded(result.colorimetricPurity) + ' %' : '—';
    announceSoon();
  }

  // One announcement for a screen reader once the sample has settled, not one per keystroke or drag frame.
  let announcing = null;
  function announceSoon() {
    clearTimeout(announcing);
    announcing = setTimeout(() => {
      const text = $('wavelength').textContent === '—' ? $('reason').textContent
        : `${$('wavelength-label').textContent} ${$('wavelength').textContent}, excitation purity ${$('purity').textContent}`;
      if ($('announce').textContent !== text) $('announce').textContent = text;
    }, 700);
  }

  function update() {
    $('white-numbers').hidden = $('white-numbers-label').hidden = $('white').value !== 'numbers';
    for (const m of Object.keys(entryFields)) {
      for (const el of document.querySelectorAll('.entry-' + m)) el.hidden = m !== $('entry').value;
    }
    let c, x, y, derived;
    try {
      c = conditions();
      [x, y, derived] = sampleXy(c);
      const e = extras();
      if (e.region && c.observer !== 2) {
        throw new RangeError('a region takes CIE 1931 2° chromaticities, as the regulations give their regions');
      }
      view.result = calcframe.absolute(x, y, c);
      // On a narrow screen the legend goes below the frame, so that the frame keeps the width.
      view.svg = calcframe.diagramSvg(x, y, { ...c, legend: $('figure').clientWidth < 640 ? 'below' : 'right',
        region: e.region || undefined, uXy: e.uXy || undefined, zoom: e.region && $('zoom').checked ? 'region' : undefined });
      view.frame = e.region && $('zoom').checked ? calcframe.frameOf({ region: e.region, zoom: 'region' }) : calcframe.frame;
      showExtras(x, y, c, e);
      $('derived').textContent = derived;
      $('difference-result').textContent = showDifference(x, y, c);
    } catch (e) {
      // No diagram of the last valid sample while a field is not one: nothing shown is stale.
      show(null);
      $('region-result').textContent = $('uncertainty-result').textContent = '';
      $('derived').textContent = $('difference-result').textContent = '';
      view.result = null;
      view.svg = '';
      $('diagram').innerHTML = '';
      $('handles').style.visibility = 'hidden';
      $('download-svg').disabled = $('download-png').disabled = true;
      $('reason').textContent = e.message;
      return;
    }
    $('handles').style.visibility = '';
    $('download-svg').disabled = $('download-png').disabled = false;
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

  const fixed = (v) => String(Number(v.toFixed(4)));  // what the fields show is what is computed
  let handles = null;  // once the engine is ready: its frame places them
  const handleHooks = {
    moved(which, x, y) {
      if (which === 'sample') {  // a dragged sample is a chromaticity, whatever it was entered as
        $('entry').value = 'xy';
        $('x').value = fixed(x);
        $('y').value = fixed(y);
      } else {
        $('white').value = 'numbers';
        $('white-numbers').value = fixed(x) + ', ' + fixed(y);
      }
      scheduleUpdate();
    },
    at(which) {
      if (which === 'sample') {  // the fields as typed (a key may come before the frame that reads them)
        return $('entry').value === 'xy' ? [readNumber($('x').value), readNumber($('y').value)] : [view.x, view.y];
      }
      const typed = $('white').value === 'numbers' ? numbersOf($('white-numbers').value) : [];
      return typed.length === 2 ? typed : view.result.white;
    },
  };
  const placeHandles = () => handles.place($('diagram').querySelector('svg'), [view.x, view.y], view.result.white, view.frame);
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
  // A diagram's SVG text as a PNG of twice its size, through a canvas.
  function downloadPng(svg, name) {
    const box = new DOMParser().parseFromString(svg, 'image/svg+xml').documentElement.getAttribute('viewBox');
    const [, , w, h] = box.split(' ').map(Number);
    const image = new Image();
    const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    image.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = Math.round(w * 2);
      canvas.height = Math.round(h * 2);
      const g = canvas.getContext('2d');
      g.fillStyle = 'white';
      g.fillRect(0, 0, canvas.width, canvas.height);
      g.drawImage(image, 0, 0, canvas.width, canvas.height);
      URL.revokeObjectURL(url);
      canvas.toBlob((png) => download(png, name), 'image/png');
    };
    image.src = url;
  }
  $('download-svg').addEventListener('click', () => download(new Blob([view.svg], { type: 'image/svg+xml' }), 'calcframe-diagram.svg'));
  $('download-png').addEventListener('click', () => downloadPng(view.svg, 'calcframe-diagram.png'));
  const batchSvg = () => $('batch-diagram').innerHTML;  // the batch's diagram as shown: the worker's SVG
  $('download-batch-svg').addEventListener('click', () => download(new Blob([batchSvg()], { type: 'image/svg+xml' }), 'calcframe-batch-diagram.svg'));
  $('download-batch-png').addEventListener('click', () => downloadPng(batchSvg(), 'calcframe-batch-diagram.png'));

  makeBatchPanel({ wasm, workerSource, conditions });

  for (const id of ['x', 'y', 'tri-x', 'tri-y', 'tri-z', 'inv-wavelength', 'inv-purity', 'ref-x', 'ref-y',
    'white-numbers', 'u-x', 'u-y']) $(id).addEventListener('input', scheduleUpdate);
  for (const id of ['entry', 'observer', 'white', 'region', 'zoom']) $(id).addEventListener('change', update);
  // The observer and white are remembered between visits, in this browser's storage only.
  const remembered = ['observer', 'white', 'white-numbers'];
  const store = (() => { try { return window.localStorage; } catch (e) { return null; } })();
  // Stored as typed ('input'), not only when the field loses the focus: a white typed just before the
  // page is closed or reloaded is kept too.
  for (const id of remembered) {
    const keep = () => { try { store?.setItem('calcframe.' + id, $(id).value); } catch (e) { /* full or off */ } };
    $(id).addEventListener('change', keep);
    $(id).addEventListener('input', keep);
  }
  function recall() {
    for (const id of remembered) {
      const v = store?.getItem('calcframe.' + id);
      if (v === null || v === undefined) continue;
      if ($(id).tagName !== 'SELECT' || [...$(id).options].some((o) => o.value === v)) $(id).value = v;
    }
  }
  $('inputs').addEventListener('submit', (event) => event.preventDefault());

  calcframe.ready.then(() => {
    handles = makeHandles($('handles'), calcframe.frame, handleHooks);
    for (const { degrees, label } of calcframe.observers) {
      const o = document.createElement('option');
      o.value = String(degrees);
      o.textContent = label.replace(/ observer$/, '');
      $('observer').appendChild(o);
    }
    for (const name of calcframe.whites) {
      const o = document.createElement('option');
      o.value = name;
      o.textContent = name === 'E' ? 'E (equal energy)' : name;
      $('white').appendChild(o);
    }
    for (const id of calcframe.regions) {
      const r = document.createElement('option');
      r.value = r.textContent = id;
      $('region').appendChild(r);
    }
    const o = document.createElement('option');
    o.value = 'numbers';
    o.textContent = 'X, Y, Z or x, y…';
    $('white').appendChild(o);
    recall();
    update();
    document.body.dataset.ready = 'true';
  }, (e) => {
    // Said at the top, where it is seen, and by the results; the controls that cannot work are off.
    const text = 'This browser could not start the calculation (it needs WebAssembly): ' + e;
    $('reason').textContent = text;
    const alert = document.createElement('p');
    alert.id = 'startup-failure';
    alert.setAttribute('role', 'alert');
    alert.textContent = text;
    document.querySelector('header').appendChild(alert);
    for (const control of document.querySelectorAll('main input, main select, main button')) control.disabled = true;
  });
}());
