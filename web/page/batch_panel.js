// The CSV box: a file chosen through #csv or dropped on #drop runs through the batch in a worker of
// its own (worker.js, with its own copy of the engine), so that a million rows never hold up the page;
// a progress bar and Cancel while it runs; then a summary, the first lines, the batch's diagram and
// the download. The batch's state is on <body data-batch>: running, done, refused, failed, cancelled.
//   makeBatchPanel({wasm, workerSource, conditions}): conditions() is the page's observer and white.
function makeBatchPanel(parts) {
  'use strict';
  const { wasm, workerSource, conditions } = parts;
  const $ = (id) => document.getElementById(id);
  const state = (s) => { document.body.dataset.batch = s; };
  const count = (v) => v.toLocaleString('en-US');
  let worker = null;
  let last = null;  // the last file run: a change of the conditions or options runs it again

  function stop() {
    if (worker !== null) worker.terminate();
    worker = null;
    $('progress-row').hidden = true;
  }

  // The host's options, from the page's controls.
  function options() {
    const c = conditions();
    // On a narrow screen the batch's diagram has its legend below, so that the frame keeps the width.
    const diagram = $('batch').clientWidth < 640 ? { legend: 'below' } : true;
    return { observer: c.observer, white: c.white, locus: $('locus').checked, diagram,
      xColumn: $('x-column').value.trim(), yColumn: $('y-column').value.trim(), xyzColumns: $('xyz-columns').value.trim(),
      delimiter: $('delimiter').value, decimalComma: { '': undefined, point: false, comma: true }[$('decimal').value] };
  }

  // The conditions and options a run was made under, in the host's words, for its summary.
  function under(o) {
    const white = Array.isArray(o.white) ? o.white.join(', ') : o.white || 'E';
    const label = calcframeObserverLabel(o.observer);
    const flags = [o.locus ? '--locus' : '', o.xColumn ? `--x-column ${o.xColumn}` : '', o.yColumn ? `--y-column ${o.yColumn}` : '',
      o.xyzColumns ? `--xyz-columns ${o.xyzColumns}` : '', o.delimiter ? `--delimiter ${o.delimiter}` : '',
      o.decimalComma === true ? '--decimal-comma' : o.decimalComma === false ? '--decimal-point' : ''].filter((f) => f);
    return ` Under white ${white}, ${label}` + (flags.length ? `, with ${flags.join(' ')}` : '') + '.';
  }
  const calcframeObserverLabel = (degrees) =>
    ((window.calcframe && window.calcframe.observers) || []).find((o) => o.degrees === Number(degrees))?.label || `observer ${degrees}`;

  let note = '';  // said after the summary: several files were given, only the first run
  function run(file) {
    stop();
    last = file;
    let chosen;
    try { chosen = options(); } catch (e) { $('summary').textContent = e.message; state('refused'); return; }
    $('download').hidden = true;
    $('batch-figure').hidden = true;
    $('preview').textContent = '';
    $('summary').textContent = `Reading ${file.name}…`;
    state('running');
    $('progress').value = 0;
    $('progress-text').textContent = '';
    $('progress-row').hidden = false;
    const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'progress') {
        $('progress').value = m.total > 0 ? m.done / m.total : 1;
        $('progress-text').textContent = progressText(m);
      } else if (m.type === 'refused') {
        stop();
        $('summary').textContent = m.message;
        state('refused');
      } else if (m.type === 'done') {
        stop();
        finished(file, m);
      } else if (m.type === 'failed') {
        failed(file, m.message, m.unreadable);
      }
    };
    worker.onerror = (event) => { event.preventDefault(); failed(file, event.message); };
    worker.onmessageerror = () => failed(file, 'a message from the batch could not be read');
    worker.postMessage({ wasm, file, options: chosen });
    running = chosen;
  }
  let running = null;  // the options of the run under way or last finished

  // "1,234,567 lines written, 42 % of 1.2 GB read, about 8 s left": the time left from the rate so far.
  function progressText(m) {
    const size = (b) => (b >= 1e9 ? (b / 1e9).toFixed(1) + ' GB' : b >= 1e6 ? (b / 1e6).toFixed(1) + ' MB' : count(b) + ' bytes');
    const left = m.done > 0 && m.done < m.total ? m.seconds * (m.total - m.done) / m.done : 0;
    return `${count(m.lines)} lines written, ${Math.floor(100 * m.done / Math.max(m.total, 1))} % of ${size(m.total)} read` +
      (left >= 1 ? `, about ${left < 60 ? Math.ceil(left) + ' s' : Math.ceil(left / 60) + ' min'} left` : '');
  }

  // A run that stopped: the reason, nothing to download, and the page ready for the next file.
  function failed(file, message, unreadableFile = false) {
    stop();
    const unreadable = unreadableFile || /NotReadable|could not be read|changed/i.test(message);
    $('summary').textContent = `The batch of ${file.name} stopped: ` +
      (unreadable ? `the file could not be read any more (changed, moved or removed while it was read: ${message})` : message) +
      '. No result was written; choose the file again to run it.';
    $('download').hidden = true;
    state('failed');
  }

  function summary(m) {
    const s = m.summary;
    const rows = s.rows + s.unreadable;
    const parts = [`${count(rows)} ${rows === 1 ? 'row' : 'rows'} in ${m.seconds.toFixed(m.seconds < 10 ? 2 : 1)} s: ` +
      `${count(s.dominant)} dominant, ${count(s.complementary)} complementary`];
    if (s.noResult > 0 || s.unreadable > 0) {
      parts.push(`${count(s.noResult + s.unreadable)} without a result (${count(s.unreadable)} unreadable; the reason column says why)`);
    }
    if (s.aboveHundred > 0) parts.push(`${count(s.aboveHundred)} outside the spectral locus (no real colour)`);
    return parts.join('; ') + '.';
  }

  // The header and the first rows of the output as cells the batch's own reader split, the results
  // first: however wide the file, what it computed is in sight.
  function preview(rows) {
    $('preview').textContent = '';
    rows.forEach((cells, i) => {
      const tr = $('preview').appendChild(document.createElement('tr'));
      for (const cell of cells) {
        const c = tr.appendChild(document.createElement(i === 0 ? 'th' : 'td'));
        if (i === 0) c.scope = 'col';
        c.textContent = cell;
      }
    });
  }

  function finished(file, m) {
    if (m.exit === 2) {
      $('summary').textContent = `${file.name} was refused: ${m.error}. No result was written.`;
      state('refused');
      return;
    }
    $('summary').textContent = summary(m) + under(running) + note;
    const blob = m.blob;  // made in the worker: the page's thread copies nothing
    const a = $('download');
    if (a.href) URL.revokeObjectURL(a.href);
    a.href = URL.createObjectURL(blob);
    a.download = file.name.replace(/(\.[^.]*)?$/, '-results.csv');
    a.textContent = `Download the results (${a.download}, ${count(blob.size)} bytes)`;
    a.hidden = false;
    preview(m.preview);
    $('batch-diagram').innerHTML = m.svg;
    $('batch-figure').hidden = false;
    document.body.dataset.batchMemory = String(m.memoryBytes);
    state('done');
  }

  // The results on show are always the current conditions': a change runs the last file again.
  for (const id of ['observer', 'white', 'white-numbers', 'locus', 'x-column', 'y-column', 'xyz-columns', 'delimiter', 'decimal']) {
    $(id).addEventListener('change', () => {
      let now = null;
      try { now = options(); } catch (e) { now = e.message; }
      if (last !== null && JSON.stringify(now) !== JSON.stringify(running)) run(last);
    });
  }
  // Several files at once: the first is run, and the summary says so.
  function runFirst(files) {
    if (files.length === 0) return;
    note = files.length > 1 ? ` ${files.length} files were given: only the first, ${files[0].name}, was run.` : '';
    run(files[0]);
  }
  $('csv').addEventListener('change', () => {
    if ($('csv').files.length > 0) runFirst($('csv').files);
    $('csv').value = '';  // the same file chosen again, after it was edited, runs again
  });
  $('cancel').addEventListener('click', () => {
    stop();
    $('summary').textContent = 'Cancelled: no result was written.';
    state('cancelled');
  });
  // Cells pasted from a spreadsheet (tab-separated text) run as a file of their own.
  document.addEventListener('paste', (event) => {
    const target = event.target;
    if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return;  // a field's own paste
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (!text) return;
    event.preventDefault();
    note = '';
    run(new File([text], 'pasted.csv', { type: 'text/csv' }));
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    runFirst(event.dataTransfer.files);
  });
}
