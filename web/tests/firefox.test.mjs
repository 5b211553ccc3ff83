// The page in Firefox ESR (Debian's firefox-esr, driven by puppeteer-core over WebDriver BiDi): it
// starts, computes what the native plug-in computes (every status equal, every double within 1e-12,
// the bit-identical share printed: Firefox's Math.atan2 and Math.tan are not the C library's), says
// which guarantee it gives, follows a real mouse drag and a finger's (BiDi touch input), takes the
// inverse, X, Y, Z and a difference by real keys, runs a chosen file as the host does (again when the
// white changes), cells pasted by Ctrl+V and the first of several files dropped, downloads the results
// and diagrams, remembers the white, marks a field that is no number, reflows at 320 px and on a phone,
// frames a region, and says so where WebAssembly is off.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import puppeteer from 'puppeteer-core';
import { axeViolations, browserPath, close, compareCsv, host, outDir, pagePath } from './support.mjs';
import { compareWithNative, inverses, nativeLines, pageLines, samples } from './native_cases.mjs';

const firefoxPath = () => browserPath('FIREFOX', ['firefox-esr', 'firefox'], 'firefox-esr');

let browser, page;
const errors = [];
before(async () => {
  browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath(), headless: true });
  page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width: 1280, height: 1000 });
  await page.goto('file://' + pagePath());
  await page.waitForSelector('body[data-ready=true]', { timeout: 60000 });
});
after(async () => { await browser?.close(); });

test('in Firefox the API gives the native plug-in\'s statuses, and its doubles within 1e-12', async () => {
  const forward = samples(4000, 20261226), inverse = inverses(1000, 8);
  const got = await page.evaluate(pageLines, [forward, inverse]);
  console.log(`# firefox api: ${compareWithNative(got, nativeLines(forward, inverse), forward, inverse)}`);
});

test('in Firefox the page says its results are the host\'s to 1e-12, not to the bit', async () => {
  const text = await page.$eval('#batch-guarantee', (e) => e.textContent);
  assert.match(text, /to 1e-12/);
  const agent = await page.evaluate(() => navigator.userAgent);
  assert.match(agent, /Firefox\/\d+/);
});

test('in Firefox a real mouse drag of the sample handle moves the sample, and the results follow', async () => {
  await page.select('#white', 'D65');
  for (const [id, v] of [['#x', '0.45'], ['#y', '0.41']]) {
    await page.$eval(id, (e) => { e.value = ''; });
    await page.type(id, v);
  }
  await page.waitForFunction(() => document.querySelector('#wavelength').textContent.endsWith('nm'));
  const box = await (await page.$('#sample-handle')).boundingBox();
  const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; ++i) await page.mouse.move(from.x - 12 * i, from.y + 8 * i);
  await page.mouse.up();
  const x = await page.$eval('#x', (e) => e.value), y = await page.$eval('#y', (e) => e.value);
  assert.ok(Number(x) < 0.45 - 0.1 && Number(y) < 0.41 - 0.05, `moved to ${x}, ${y}`);
  const shown = await page.$eval('#wavelength', (e) => e.textContent);
  const printed = host(['absolute', x, y, '--white', 'D65']).stdout.toString().match(/wavelength\s+(\S+) nm/)[1];
  assert.ok(close(Number(shown.replace(' nm', '')), Number(printed)), `${shown} against the host's ${printed}`);
  await page.screenshot({ path: path.join(outDir(), 'screenshot-firefox.png'), fullPage: true });
});

// Typed by real key events: the field's text selected and deleted, then the new text.
async function typeInto(id, text, on = page) {
  await on.focus(id);
  await control(on, 'a');
  await on.keyboard.press('Backspace');
  if (text) await on.type(id, text);
}

// Ctrl and a key, by real key events.
async function control(on, key) {
  await on.keyboard.down('Control');
  await on.keyboard.press(key);
  await on.keyboard.up('Control');
}

// The file a download left in `dir` under `name`, once Firefox has finished writing it: it may create
// the file empty before its bytes, so it is read once it has bytes, no .part beside it, and the same
// size twice running.
async function downloaded(dir, name) {
  const file = path.join(dir, name);
  const size = () => (fs.existsSync(file) && !fs.existsSync(file + '.part') ? fs.statSync(file).size : 0);
  let last = 0;
  for (let i = 0; i < 400; ++i) {
    await new Promise((done) => setTimeout(done, 50));
    const now = size();
    if (now > 0 && now === last) return fs.readFileSync(file);
    last = now;
  }
  assert.fail(`${name} was not downloaded (the folder has ${fs.readdirSync(dir)})`);
}

test('in Firefox the inverse, X, Y, Z and a difference entered by keys give the host\'s numbers to their printed digits', async () => {
  const number = async (id) => Number((await page.$eval(id, (e) => e.textContent)).replace(/ (nm|%)$/, ''));
  await page.select('#white', 'D65');
  await page.select('#entry', 'inverse');
  await typeInto('#inv-wavelength', '585');
  await typeInto('#inv-purity', '60');
  await page.waitForFunction(() => document.querySelector('#derived').textContent.includes('inverse of 585 nm, 60 %'));
  const inverse = JSON.parse(host(['invert', '585', '60', '--white', 'D65', '--json']).stdout.toString());
  const [dx, dy] = (await page.$eval('#derived', (e) => e.textContent)).match(/x (\S+), y (\S+):/).slice(1).map(Number);
  assert.ok(Math.abs(dx - inverse.x) <= 5e-10 && Math.abs(dy - inverse.y) <= 5e-10, `${dx}, ${dy} against ${inverse.x}, ${inverse.y}`);
  assert.ok(Math.abs(await number('#wavelength') - 585) < 1e-6);  // the inverse's point gives its wavelength back
  await page.select('#entry', 'XYZ');
  await typeInto('#tri-x', '41.24');
  await typeInto('#tri-y', '35.76');
  await typeInto('#tri-z', '18.05');
  await page.waitForFunction(() => document.querySelector('#derived').textContent.includes('from X, Y, Z'));
  const row = host(['batch', '-', '--white', 'D65'], 'X,Y,Z\n41.24,35.76,18.05\n').stdout.toString().trim().split('\n');
  const wavelength = Number(row[1].split(',')[row[0].split(',').indexOf('wavelength')]);
  assert.ok(Math.abs(await number('#wavelength') - wavelength) <= 5e-10, `${await number('#wavelength')} against ${wavelength}`);
  await page.select('#entry', 'xy');
  await page.select('#white', 'E');
  await typeInto('#x', '0.46');
  await typeInto('#y', '0.40');
  await typeInto('#ref-x', '0.45');
  await typeInto('#ref-y', '0.41');
  await page.waitForFunction(() => document.querySelector('#difference-result').textContent.startsWith('Difference (sample'));
  const text = await page.$eval('#difference-result', (e) => e.textContent);
  const printed = host(['difference', '0.45', '0.41', '0.46', '0.40']).stdout.toString();
  const want = printed.match(/difference[^]*dominant wavelength\s+(\S+) nm/)[1];
  assert.ok(Math.abs(Number(text.match(/wavelength (\S+) nm/)[1]) - Number(want)) <= 1e-9, `${text} against ${want}`);
  await typeInto('#ref-x', '');
  await typeInto('#ref-y', '');
});

test('in Firefox a chosen file gives the host\'s rows, numbers within 1e-12', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'calcframe-firefox-'));
  const file = path.join(work, 'lamps.csv');
  let csv = 'lamp,x,y\n';
  for (let i = 0; i < 200; ++i) csv += `L${i},${(0.1 + 0.003 * i).toFixed(4)},${(0.15 + 0.002 * i).toFixed(4)}\n`;
  fs.writeFileSync(file, csv);
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await (await page.$('#csv')).uploadFile(file);
  await page.waitForSelector('body[data-batch=done]', { timeout: 120000 });
  const summary = await page.$eval('#summary', (e) => e.textContent);
  assert.match(summary, /^200 rows in /);
  const want = host(['batch', file, '--white', 'D65']).stdout;
  const got = await page.evaluate((text) => calcframe.batchResult(text, { white: 'D65' }).text, csv);
  assert.equal(compareCsv(got, want), '');
  // The preview's cells: the results first, then the file's own columns.
  const head = await page.$$eval('#preview tr:first-child th', (cells) => cells.map((c) => c.textContent));
  assert.deepEqual(head, ['wavelength', 'purity', 'sign', 'status', 'reason', 'lamp', 'x', 'y']);
  fs.rmSync(work, { recursive: true });
});

test('in Firefox on a phone-sized screen the results sit under the diagram, and a region frames it', async () => {
  await page.setViewport({ width: 390, height: 844 });
  await page.select('#white', 'E');
  await typeInto('#x', '0.58');
  await typeInto('#y', '0.41');
  await page.waitForFunction(() => document.querySelector('#wavelength').textContent.startsWith('592.'));
  const [diagram, purity, x] = await Promise.all(['#diagram', '#purity', '#x'].map(async (id) => (await page.$(id)).boundingBox()));
  assert.ok(purity.y + purity.height <= 844 && purity.y > diagram.y && x.y > purity.y, `results at ${purity.y}, x at ${x.y}`);
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide`);
  await page.select('#region', 'ece-r48/amber');
  await page.click('#zoom');
  await page.waitForFunction(() => document.querySelector('#diagram svg').outerHTML.includes('-frame'));
  const frame = await page.evaluate(() => calcframe.frameOf({ region: 'ece-r48/amber', zoom: 'region' }));
  const cx = Number(await page.$eval('#sample-handle', (c) => c.getAttribute('cx')));
  assert.ok(Math.abs(cx - (frame.left + (0.58 - frame.x0) * frame.scale)) < 1e-6, `the handle at ${cx}`);
  assert.equal(await page.$eval('#white-handle', (c) => c.style.display), 'none');  // E is outside the zoomed frame
  // The file chosen before is gone: the rerun the white's change started says it could not be read.
  await page.waitForFunction(() => /could not be read any more/.test(document.querySelector('#summary').textContent),
    { timeout: 30000 });
  await page.screenshot({ path: path.join(outDir(), 'screenshot-firefox-phone.png'), fullPage: true });
  await page.click('#zoom');
  await page.select('#region', '');
  await page.setViewport({ width: 1280, height: 1000 });
});

test('in Firefox a field that is no number shows no diagram and is marked; at 320 px the page reflows', async () => {
  await page.select('#white', 'E');
  await typeInto('#x', '45%');
  await page.waitForFunction(() => document.querySelector('#wavelength').textContent === '—');
  assert.equal(await page.$eval('#x', (e) => e.getAttribute('aria-invalid')), 'true');
  assert.equal(await page.$eval('#diagram', (e) => e.innerHTML), '');
  assert.notEqual(await page.$eval('#x', (e) => getComputedStyle(e).borderTopColor), 'rgb(0, 0, 0)');  // marked, visibly
  await typeInto('#x', '0.45');
  await page.waitForFunction(() => document.querySelector('#wavelength').textContent.endsWith('nm'));
  await page.setViewport({ width: 320, height: 700 });
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide at ${widths[1]}`);
  await page.setViewport({ width: 1280, height: 1000 });
});

test('in Firefox a finger drags the white handle (WebDriver BiDi touch input), and the page does not scroll', async () => {
  await page.select('#white', 'D65');
  await page.evaluate(() => window.scrollTo(0, 0));
  const box = await (await page.$('#white-handle')).boundingBox();
  const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 12; ++i) await page.touchscreen.touchMove(from.x + 5 * i, from.y + 6 * i);
  await page.touchscreen.touchEnd();
  await page.waitForFunction(() => document.querySelector('#white').value === 'numbers');
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  const after = await (await page.$('#white-handle')).boundingBox();
  const to = { x: after.x + after.width / 2, y: after.y + after.height / 2 };
  assert.ok(Math.abs(to.x - (from.x + 60)) < 3 && Math.abs(to.y - (from.y + 72)) < 3, JSON.stringify({ from, to }));
  await page.select('#white', 'E');
});

test('in Firefox a change of the white after a batch runs it again, and the summary names the white', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'calcframe-firefox-'));
  const file = path.join(work, 'two.csv');
  fs.writeFileSync(file, 'x,y\n0.45,0.41\n0.3,0.2\n');
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await (await page.$('#csv')).uploadFile(file);
  await page.waitForSelector('body[data-batch=done]', { timeout: 120000 });
  assert.match(await page.$eval('#summary', (e) => e.textContent), /Under white E,/);
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await page.select('#white', 'D65');
  await page.waitForSelector('body[data-batch=done]', { timeout: 120000 });
  assert.match(await page.$eval('#summary', (e) => e.textContent), /Under white D65,/);
  await page.select('#white', 'E');
  await page.waitForSelector('body[data-batch=done]', { timeout: 120000 });
  fs.rmSync(work, { recursive: true });
});

test('in Firefox a white typed with decimal commas is the host\'s white, and one row is "1 row"', async () => {
  await page.select('#white', 'numbers');
  await typeInto('#white-numbers', '95,047; 100; 108,883');
  await typeInto('#x', '0.45');
  await typeInto('#y', '0.41');
  await page.waitForFunction(() => document.querySelector('#wavelength').textContent.endsWith('nm'));
  const shown = Number((await page.$eval('#wavelength', (e) => e.textContent)).replace(' nm', ''));
  const printed = host(['absolute', '0.45', '0.41', '--white', '95.047,100,108.883']).stdout.toString();
  assert.ok(Math.abs(shown - Number(printed.match(/wavelength\s+(\S+) nm/)[1])) <= 5e-10, `${shown}`);
  await page.select('#white', 'E');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'calcframe-firefox-'));
  fs.writeFileSync(path.join(work, 'one.csv'), 'x,y\n0.45,0.41\n');
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await (await page.$('#csv')).uploadFile(path.join(work, 'one.csv'));
  await page.waitForSelector('body[data-batch=done]', { timeout: 120000 });
  assert.match(await page.$eval('#summary', (e) => e.textContent), /^1 row in /);
  fs.rmSync(work, { recursive: true });
});

test('in Firefox cells copied and pasted by keys run as a file, the downloads are the results, and the white is remembered', async () => {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'calcframe-firefox-downloads-'));
  const own = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath(), headless: true,
    extraPrefsFirefox: { 'browser.download.folderList': 2, 'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true, 'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false } });
  try {
    const visit = await own.newPage();
    visit.on('pageerror', (e) => errors.push(e.message));
    await visit.setViewport({ width: 1280, height: 1000 });  // the desktop layout: the legend at the right
    await visit.goto('file://' + pagePath());
    await visit.waitForSelector('body[data-ready=true]', { timeout: 60000 });
    // The cells reach the clipboard by Firefox's own copy (Ctrl+C of a selection), then Ctrl+V on the page.
    const cells = 'x\ty\n0.45\t0.41\n0.3\t0.2\n';
    await visit.evaluate((t) => {
      const scratch = Object.assign(document.createElement('textarea'), { id: 'scratch', value: t });
      document.body.append(scratch);
      scratch.select();
    }, cells);
    await control(visit, 'c');
    await visit.evaluate(() => document.getElementById('scratch').remove());
    await visit.click('h2#batch-title');  // the page, not a field, has the focus
    await control(visit, 'v');
    await visit.waitForSelector('body[data-batch=done]', { timeout: 60000 });
    assert.match(await visit.$eval('#summary', (e) => e.textContent), /^2 rows in /);
    await visit.click('#download');
    assert.equal(compareCsv(await downloaded(downloads, 'pasted-results.csv'), host(['batch', '-'], cells).stdout), '');
    await visit.click('#download-batch-svg');
    assert.match((await downloaded(downloads, 'calcframe-batch-diagram.svg')).toString('utf8'), /^<svg[^>]*>[\s\S]*batch of 2 rows/);
    await visit.click('#download-batch-png');
    assert.equal((await downloaded(downloads, 'calcframe-batch-diagram.png')).subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
    // The sample's diagram downloads as the SVG the page shows.
    await typeInto('#x', '0.3', visit);
    await typeInto('#y', '0.2', visit);
    await visit.waitForFunction(() => document.querySelector('#wavelength').textContent.endsWith('nm'));
    await visit.click('#download-svg');
    const svg = (await downloaded(downloads, 'calcframe-diagram.svg')).toString('utf8');
    assert.ok(svg === await visit.evaluate(() => calcframe.diagramSvg(0.3, 0.2, {})), 'the download is not the diagram shown');
    // The observer and white chosen come back on the next visit, and the result is computed under them.
    await visit.select('#observer', '10');
    await visit.select('#white', 'numbers');
    await typeInto('#white-numbers', '0.3127, 0.329', visit);
    await visit.reload();  // at once, the field still focused: kept as typed
    await visit.waitForSelector('body[data-ready=true]', { timeout: 60000 });
    const kept = await visit.evaluate(() => ['observer', 'white', 'white-numbers'].map((id) => document.getElementById(id).value));
    assert.deepEqual(kept, ['10', 'numbers', '0.3127, 0.329']);
    await visit.waitForFunction(() => document.querySelector('#wavelength').textContent.endsWith('nm'));
  } finally {
    await own.close();
    fs.rmSync(downloads, { recursive: true });
  }
});

test('in Firefox several files dropped at once: the first is run, and the summary says so', async () => {
  // No input event drops files from outside the browser: the drop event carries Firefox's own DataTransfer.
  await page.evaluate(() => { delete document.body.dataset.batch; });
  await page.evaluate(() => {
    const t = new DataTransfer();
    t.items.add(new File(['x,y\n0.45,0.41\n'], 'first.csv', { type: 'text/csv' }));
    t.items.add(new File(['x,y\n0.3,0.2\n'], 'second.csv', { type: 'text/csv' }));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: t, bubbles: true, cancelable: true }));
  });
  await page.waitForSelector('body[data-batch=done]', { timeout: 60000 });
  assert.match(await page.$eval('#summary', (e) => e.textContent), /2 files were given: only the first, first\.csv, was run\.$/);
});

test('in Firefox without WebAssembly the page says so instead of staying blank', async () => {
  const plain = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath(), headless: true,
    extraPrefsFirefox: { 'javascript.options.wasm': false } });
  try {
    const p = await plain.newPage();
    await p.goto('file://' + pagePath());
    await p.waitForFunction(() => /needs WebAssembly/.test(document.getElementById('reason').textContent), { timeout: 30000 });
    assert.equal(await p.evaluate(() => document.body.dataset.ready), undefined);
    const alert = await (await p.$('#startup-failure')).boundingBox();
    assert.ok(alert.y + alert.height < 600, JSON.stringify(alert));  // at the top, where it is seen
    assert.equal(await p.$eval('#x', (e) => e.disabled), true);
  } finally {
    await plain.close();
  }
});

test('in Firefox axe-core finds no accessibility violation', async () => {
  assert.deepEqual(await axeViolations(page), []);
});

test('in Firefox the page threw no error', () => {
  assert.deepEqual(errors, []);
});
