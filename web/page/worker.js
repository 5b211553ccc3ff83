// The page's batch worker: its own copy of the engine; the file read 2 MiB at a time, each piece
// computed and its output kept, the progress reported. The page cancels by ending the worker. Every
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
  const chunks = [];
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
    if (out.length > 0) chunks.push(out);
    for (let i = out.indexOf(10); i !== -1; i = out.indexOf(10, i + 1)) ++lines;
    postMessage({ type: 'progress', done: Math.min(file.size, at + piece), total: file.size, lines,
      seconds: (performance.now() - started) / 1000 });
  }
  const outcome = session.finish();
  if (outcome.rest.length > 0) chunks.push(outcome.rest);
  postMessage({ type: 'done', chunks, exit: outcome.exit, error: outcome.error, messages: outcome.messages,
    summary: outcome.summary, svg: outcome.svg, preview: outcome.preview, seconds: (performance.now() - started) / 1000, memoryBytes: outcome.memoryBytes },
  chunks.map((c) => c.buffer));
}
