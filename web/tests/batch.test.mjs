// The batch in the page: calcframe.batch and a file chosen through #csv give the bytes that
// `calcframe-host batch` writes for the same file and options; a million rows run in the worker with
// a progress bar while the page stays live, and a cancel stops them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { compareCsv, foreignRequests, host, launch, openPage, outDir, random } from './support.mjs';

const examples = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../examples');
let browser, opened, work;
before(async () => {
  browser = await launch();
  opened = await openPage(browser);
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'calcframe-web-'));
});
after(async () => {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// The files people have: every dialect the batch reads, and rows it cannot.
const files = {
  'samples.csv': fs.readFileSync(path.join(examples, 'samples.csv')),
  'semicolon-comma.csv': 'sep=;\r\nid;x;y\r\n1;0,45;0,41\r\n2;0,30;0,20\r\n3;abc;0,3\r\n\r\n4;"0,7347";0,2653\r\n',
  'xyz.csv': '\uFEFFname,X,Y,Z\nlamp,41.2,35.8,19.0\nblack,0,0,0\nneg,-1,2,3\n',
  'per-row.csv': 'x,y,observer,white\n0.45,0.41,10,D65\n0.3,0.2,2,"95.047 100 108.883"\n0.5,0.4,7,A\n0.5,0.4,,\n',
  'tab.tsv': 'x\ty\tnote\n0.2\t0.6\tgreen\n0.2\t0.6\t"two\nlines"\n',
  'ragged.csv': 'x,y\n0.4,0.4,extra\n0.4\n0.45,0.41\n',
  'utf16.csv': Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from('x,y\r\n0.45,0.41\r\n', 'utf16le')]),
  'rerun.csv': 'x,y,wavelength,purity,sign,status,reason\n0.45,0.41,1,2,3,4,old\n',
  'refused.csv': 'a,b\n1,2\n',
  'stray-quote.csv': 'sep=;\nid;x;y\n1;0,45;0,41\n2;0,3;"0,2\n3;0,4;0,4\n',
  'Yxy.csv': 'Y,x,y\n20,0.45,0.41\n35.2,0.3127,0.329\n',
  'XYZxy.csv': 'X,Y,Z,x,y\n41.2,35.8,19.0,0.45,0.41\n',
};
const optionSets = [
  { name: 'defaults', args: [], options: {} },
  { name: 'D65, 10 deg, --locus', args: ['--white', 'D65', '--observer', '10', '--locus'], options: { white: 'D65', observer: 10, locus: true } },
  { name: 'white X,Y,Z', args: ['--white', '30,10,60'], options: { white: [30, 10, 60] } },
];

function hostBatch(file, args) {
  const p = path.join(work, 'in-' + file.name);
  fs.writeFileSync(p, file.bytes);
  return host(['batch', p, '--threads', '1', ...args]);
}

test('calcframe.batch and batchResult write the host\'s bytes for every dialect and option', async () => {
  for (const [name, content] of Object.entries(files)) {
    const bytes = Buffer.from(content);
    for (const set of optionSets) {
      const want = hostBatch({ name, bytes }, set.args);
      const got = await opened.page.evaluate(([b, options]) => {
        const r = calcframe.batchResult(new Uint8Array(b), options);
        let text;
        try { text = calcframe.batch(new Uint8Array(b), options); } catch (e) { text = { thrown: e.message, exit: e.exit }; }
        return { bytes: Array.from(r.bytes), text, decoded: r.text, exit: r.exit, error: r.error, messages: r.messages };
      }, [Array.from(bytes), set.options]);
      const what = `${name} (${set.name})`;
      assert.equal(got.exit, want.status, `${what}: exit status; host said ${want.stderr}`);
      assert.equal(compareCsv(Buffer.from(got.bytes), want.stdout), '', what);
      if (got.exit === 2) {
        assert.ok(want.stderr.includes(got.error), `${what}: "${got.error}" in "${want.stderr}"`);
        assert.deepEqual(got.text, { thrown: got.error, exit: 2 }, what);  // batch() throws what batchResult says
      } else {
        assert.equal(got.messages, want.stderr, `${what}: messages`);
        assert.equal(got.text, got.decoded, what);  // batch() is the output's text
      }
    }
  }
});

// Chooses the file and waits until the batch is over (body[data-batch] done, refused or failed).
async function chooseFile(page, file) {
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await page.setInputFiles('#csv', file);
  await page.waitForSelector('body[data-batch=done], body[data-batch=refused], body[data-batch=failed]', { timeout: 600000 });
}

// A wide instrument export: the preview's cells are the output's fields as the batch splits them
// (quotes removed), the columns the batch wrote first, the lines above the header left out.
test('the preview shows a wide file\'s cells, the results first', async () => {
  const { page } = opened;
  await page.selectOption('#white', 'E');
  const names = Array.from({ length: 40 }, (_, i) => `channel ${i}`);
  const file = path.join(work, 'wide.csv');
  fs.writeFileSync(file, 'instrument;"LED tester; 2"\n' + [...names, 'x', 'y'].join(';') + '\n' +
    [...names.map((_, i) => (i === 3 ? '"a;b ""c"""' : String(i))), '0,45', '0,41'].join(';') + '\n');
  await chooseFile(page, file);
  const cells = await page.$$eval('#preview tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
  const want = host(['batch', file]).stdout.toString().split('\n')[2].split(';0,45;0,41;')[1].split(';');
  assert.deepEqual(cells[0].slice(0, 5), ['wavelength', 'purity', 'sign', 'status', 'reason']);
  assert.deepEqual(cells[0].slice(5, 7), ['channel 0', 'channel 1']);
  assert.equal(cells[1][0], want[0]);  // the wavelength as the host writes it, decimal comma and all
  assert.equal(cells[1][5 + 3], 'a;b "c"');
  assert.equal(cells.length, 2);
  assert.equal(await page.$$eval('#preview th', (h) => h.length), 47);
});

test('a file chosen through #csv downloads the host\'s output', async () => {
  const { page } = opened;
  await page.selectOption('#observer', '2');
  await page.selectOption('#white', 'D65');
  const file = path.join(work, 'samples.csv');
  fs.copyFileSync(path.join(examples, 'samples.csv'), file);
  await chooseFile(page, file);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'samples-results.csv');
  const got = fs.readFileSync(await download.path());
  const want = host(['batch', file, '--white', 'D65']);
  assert.equal(compareCsv(got, want.stdout), '');
  const summary = await page.textContent('#summary');
  assert.match(summary, /^\d+ rows in [\d.]+ s: \d+ dominant, \d+ complementary/);
  assert.equal(await page.locator('#preview tr').count() > 1, true);
  await page.screenshot({ path: path.join(outDir(), 'screenshot.png'), fullPage: true });
  assert.match(summary, /Under white D65, CIE 1931 2° observer\.$/);
  // A change of the conditions runs the file again: the summary and the download are the new ones'.
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await page.selectOption('#observer', '10');
  await page.waitForSelector('body[data-batch=done]', { timeout: 600000 });
  assert.match(await page.textContent('#summary'), /Under white D65, CIE 1964 10° observer\.$/);
  const [again] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(compareCsv(fs.readFileSync(await again.path()), host(['batch', file, '--white', 'D65', '--observer', '10']).stdout), '');
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await page.check('#locus');
  await page.waitForSelector('body[data-batch=done]', { timeout: 600000 });
  assert.match(await page.textContent('#summary'), /with --locus\.$/);
  await page.uncheck('#locus');
  await page.waitForSelector('body[data-batch=done]', { timeout: 600000 });
  await page.selectOption('#observer', '2');
  await page.waitForSelector('body[data-batch=done]', { timeout: 600000 });
});

test('one row is counted as one row', async () => {
  const { page } = opened;
  const file = path.join(work, 'one.csv');
  fs.writeFileSync(file, 'x,y\n0.45,0.41\n');
  await chooseFile(page, file);
  assert.match(await page.textContent('#summary'), /^1 row in [\d.]+ s: 1 dominant, 0 complementary/);
});

test('a file dropped on the box runs as a chosen one', async () => {
  const { page } = opened;
  await page.selectOption('#white', 'E');
  const text = files['per-row.csv'];
  await page.evaluate(() => { delete document.body.dataset.batch; });
  const transfer = await page.evaluateHandle((text) => {
    const t = new DataTransfer();
    t.items.add(new File([text], 'dropped.csv', { type: 'text/csv' }));
    return t;
  }, text);
  await page.dispatchEvent('#drop', 'dragover', { dataTransfer: transfer });
  await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
  await page.waitForSelector('body[data-batch=done]');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'dropped-results.csv');
  const want = hostBatch({ name: 'dropped.csv', bytes: Buffer.from(text) }, []);
  assert.equal(compareCsv(fs.readFileSync(await download.path()), want.stdout), '');
});

test('the columns and dialect chosen on the page are the host\'s options', async () => {
  const { page } = opened;
  const text = 'Messung;CIE x;CIE y;Bemerkung\n1;0,4500;0,4100;warm\n2;0,3000;0,2000;lila\n';
  const file = path.join(work, 'colorimeter.csv');
  fs.writeFileSync(file, text);
  await page.selectOption('#white', 'D65');
  await page.click('#batch-options summary');
  await chooseFile(page, file);  // by the header alone: no x and y columns
  assert.match(await page.textContent('#summary'), /^colorimeter\.csv was refused: /);
  await page.fill('#x-column', 'CIE x');
  await page.fill('#y-column', 'CIE y');
  await page.selectOption('#delimiter', 'semicolon');
  await page.selectOption('#decimal', 'comma');
  await chooseFile(page, file);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const want = host(['batch', file, '--white', 'D65', '--x-column', 'CIE x', '--y-column', 'CIE y', '--delimiter', 'semicolon',
    '--decimal-comma']);
  assert.equal(want.status, 0, want.stderr);
  assert.equal(compareCsv(fs.readFileSync(await download.path()), want.stdout), '');
  for (const id of ['#x-column', '#y-column']) await page.fill(id, '');
  await page.selectOption('#delimiter', '');
  await page.selectOption('#decimal', '');
});

// n rows of seeded samples, some unreadable, written as the host's users write them.
function bigFile(n) {
  const r = random(99);
  const lines = ['id,x,y'];
  for (let i = 0; i < n; ++i) lines.push(i % 1000 === 999 ? `${i},n/a,0.3` : `${i},${(r() * 0.75).toFixed(6)},${(r() * 0.85).toFixed(6)}`);
  const p = path.join(work, `rows-${n}.csv`);
  fs.writeFileSync(p, lines.join('\n') + '\n');
  return p;
}

test('a million rows: in a worker, with progress, the page live, the host\'s bytes', async () => {
  const { page } = opened;
  await page.selectOption('#white', 'E');
  const file = bigFile(1000000);
  // The longest the page's own thread went without running a timer while the worker computed.
  await page.evaluate(() => {
    window.longestGap = 0;
    let last = performance.now();
    window.ticker = setInterval(() => { const now = performance.now(); window.longestGap = Math.max(window.longestGap, now - last); last = now; }, 20);
  });
  const started = Date.now();
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await page.setInputFiles('#csv', file);
  await page.waitForFunction(() => document.getElementById('progress').value > 0 || document.body.dataset.batch === 'done');
  const progressSeen = await page.evaluate(() => document.getElementById('progress').value);
  const progressText = await page.evaluate(() => document.getElementById('progress-text').textContent);
  await page.waitForSelector('body[data-batch=done]', { timeout: 600000 });
  const seconds = (Date.now() - started) / 1000;
  const gap = await page.evaluate(() => { clearInterval(window.ticker); return window.longestGap; });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const got = fs.readFileSync(await download.path());
  const hostStarted = Date.now();  // the floor, in the same run: the native host on one thread
  const want = host(['batch', file, '--threads', '1']);
  const hostSeconds = (Date.now() - hostStarted) / 1000;
  assert.equal(compareCsv(got, want.stdout), '');
  assert.ok(progressSeen > 0 && progressSeen <= 1);
  if (progressSeen < 1) assert.match(progressText, /^[\d,]+ lines written, \d+ % of [\d.]+ MB read(, about \d+ (s|min) left)?$/);
  const worker = Number((await page.textContent('#summary')).match(/in ([\d.]+) s/)[1]);
  const memory = Number(await page.evaluate(() => document.body.dataset.batchMemory)) / 2 ** 20;
  console.log(`# batch: 1 000 000 rows (${(fs.statSync(file).size / 1e6).toFixed(1)} MB) in the page: ${seconds.toFixed(2)} s ` +
    `to the download link, ${worker} s in the worker = ${(worker / hostSeconds).toFixed(2)}x calcframe-host batch --threads 1 ` +
    `(${hostSeconds.toFixed(2)} s, to a pipe); the worker's memory ${memory.toFixed(0)} MiB; ` +
    `the page's thread went at most ${gap.toFixed(0)} ms without a timer`);
});

test('cancel stops the worker and offers nothing to download', async () => {
  const { page } = opened;
  const file = path.join(work, 'rows-1000000.csv');
  await page.setInputFiles('#csv', file);
  await page.waitForFunction(() => document.getElementById('progress').value > 0);
  await page.click('#cancel');
  assert.equal(await page.isHidden('#progress-row'), true);
  assert.equal(await page.isHidden('#download'), true);
  assert.match(await page.textContent('#summary'), /^Cancelled/);
  await page.waitForTimeout(500);  // a worker that went on would still post its result
  assert.equal(await page.isHidden('#download'), true);
});

test('a refused file says why and offers nothing', async () => {
  const { page } = opened;
  const file = path.join(work, 'refused.csv');
  fs.writeFileSync(file, files['refused.csv']);
  await chooseFile(page, file);
  assert.match(await page.textContent('#summary'), /^refused\.csv was refused: .*x.*y/);
  assert.equal(await page.isHidden('#download'), true);
});

// After a refused or failed run the page is usable: the next file runs.
async function expectTheNextFileRuns(page) {
  fs.writeFileSync(path.join(work, 'next.csv'), 'x,y\n0.45,0.41\n');
  await chooseFile(page, path.join(work, 'next.csv'));
  assert.match(await page.textContent('#summary'), /^1 row/);
}

test('a file of NUL bytes with no line end is refused at the record limit, and the page stays usable', async () => {
  const { page } = opened;
  const file = path.join(work, 'zeros.csv');
  fs.writeFileSync(file, Buffer.alloc(6 << 20));  // past the 4 MiB record limit before any header
  await chooseFile(page, file);
  assert.match(await page.textContent('#summary'), /^zeros\.csv was refused: line 1, before any header, is longer than 4 MiB/);
  assert.doesNotMatch(await page.textContent('#summary'), /--max-record/);  // an option the page does not have
  assert.equal(await page.isHidden('#download'), true);
  await expectTheNextFileRuns(page);
});

test('a file that changes on disk while it is read stops with the reason, and the page runs the next', async () => {
  const { page } = opened;
  const file = path.join(work, 'changing.csv');
  fs.writeFileSync(file, 'x,y\n' + '0.45,0.41\n'.repeat(3000000));  // 30 MB: read 2 MiB at a time
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await page.setInputFiles('#csv', file);
  await page.waitForFunction(() => document.getElementById('progress').value > 0);
  fs.appendFileSync(file, '0.3,0.2\n');  // the file the browser was given is no longer this one
  fs.utimesSync(file, new Date(), new Date(Date.now() + 5000));
  await page.waitForSelector('body[data-batch=failed], body[data-batch=done]', { timeout: 120000 });
  assert.equal(await page.evaluate(() => document.body.dataset.batch), 'failed');
  assert.match(await page.textContent('#summary'), /^The batch of changing\.csv stopped: the file could not be read any more/);
  assert.equal(await page.isHidden('#download'), true);
  assert.equal(await page.isHidden('#progress-row'), true);
  await expectTheNextFileRuns(page);
});

test('several files dropped at once: the first is run, and the summary says so', async () => {
  const { page } = opened;
  await page.evaluate(() => { delete document.body.dataset.batch; });
  const transfer = await page.evaluateHandle(() => {
    const t = new DataTransfer();
    t.items.add(new File(['x,y\n0.45,0.41\n'], 'first.csv', { type: 'text/csv' }));
    t.items.add(new File(['x,y\n0.3,0.2\n'], 'second.csv', { type: 'text/csv' }));
    return t;
  });
  await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
  await page.waitForSelector('body[data-batch=done]');
  assert.match(await page.textContent('#summary'), /2 files were given: only the first, first\.csv, was run\.$/);
});

test('cells pasted from a spreadsheet (Ctrl+V) run as a file, and the batch\'s diagram downloads', async () => {
  const own = await openPage(browser);
  const { page, context } = own;
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const cells = 'x\ty\n0.45\t0.41\n0.3\t0.2\n';
  await page.evaluate((t) => navigator.clipboard.writeText(t), cells);
  await page.click('h2#batch-title');  // the page, not a field, has the focus
  await page.keyboard.press('Control+V');
  await page.waitForSelector('body[data-batch=done]');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'pasted-results.csv');
  assert.equal(compareCsv(fs.readFileSync(await download.path()), host(['batch', '-'], cells).stdout), '');
  const [svg] = await Promise.all([page.waitForEvent('download'), page.click('#download-batch-svg')]);
  assert.equal(svg.suggestedFilename(), 'calcframe-batch-diagram.svg');
  assert.match(fs.readFileSync(await svg.path(), 'utf8'), /^<svg[^>]*>[\s\S]*batch of 2 rows/);
  const [png] = await Promise.all([page.waitForEvent('download'), page.click('#download-batch-png')]);
  assert.equal(fs.readFileSync(await png.path()).subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
  await context.close();
});

test('the batches made no request and logged no error', () => {
  assert.deepEqual(foreignRequests(opened.log), []);
  assert.deepEqual(opened.log.errors, []);
  assert.deepEqual(opened.log.console.filter((m) => m.type === 'error' || m.type === 'warning'), []);
});
