// The page's batch worker: its own copy of the engine; the file read 2 MiB at a time, each piece
// computed and its output folded into a Blob every 16 MiB (the browser keeps a Blob's bytes, on disk
// when large; the pieces are freed), the progress reported. The page cancels by ending the worker. Every
// failure (a file that became unreadable, the engine's abort) reaches the page as a message.
let calcframe = null;
onmessage = async (event) => {
  try {
    await runBatch(event.data);
  } catch (e) {
    postMessage({ type: 'failed', message: (e && e.message) || String(e) });
  }
};

async function runBatch({ wasm, file, options }) {
  if (calcframe === null) calcframe = makeCalcframe(CalcFrameEngine, wasm);
  await calcframe.ready;
  let session;
  try {
    session = calcframe.batchSession(options);
  } catch (e) {
    postMessage({ type: 'refused', message: e.message });
    return;
  }
  const piece = 2 << 20;
  // The output as a Blob of Blobs: composing Blobs copies no bytes, so neither this thread nor the
  // page's ever holds the whole output as arrays, and the page receives a handle, not a copy.
  const parts = [];
  let pending = [], pendingBytes = 0;
  const keep = (out) => {
    if (out.length > 0) { pending.push(out); pendingBytes += out.length; }
    if (pendingBytes >= 16 << 20) { parts.push(new Blob(pending)); pending = []; pendingBytes = 0; }
  };
  const started = performance.now();
  let lines = 0;  // lines written: the header (and the lines above it) and the rows
  for (let at = 0; at < file.size; at += piece) {
    let bytes;
    try {
      bytes = new Uint8Array(await file.slice(at, Math.min(file.size, at + piece)).arrayBuffer());
    } catch (e) {  // Chromium says NotReadableError, Firefox "The operation was aborted": the file is gone or changed
      postMessage({ type: 'failed', unreadable: true, message: (e && e.message) || String(e) });
      return;
    }
    const out = session.feed(bytes);
    keep(out);
    for (let i = out.indexOf(10); i !== -1; i = out.indexOf(10, i + 1)) ++lines;
    postMessage({ type: 'progress', done: Math.min(file.size, at + piece), total: file.size, lines,
      seconds: (performance.now() - started) / 1000 });
  }
  const outcome = session.finish();
  keep(outcome.rest);
  const blob = new Blob([...parts, ...pending], { type: 'text/csv' });
  postMessage({ type: 'done', blob, exit: outcome.exit, error: outcome.error, messages: outcome.messages,
    summary: outcome.summary, svg: outcome.svg, preview: outcome.preview, seconds: (performance.now() - started) / 1000,
    memoryBytes: outcome.memoryBytes });
}
