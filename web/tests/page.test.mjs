// The page as a person uses it: typing, choosing whites and observers, dragging the handles with
// mouse, touch and pen, the arrow keys; every shown number the native host's printed one. Labels on
// every control, a phone-sized screen, the Content-Security-Policy, and no request or console error.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { axeViolations, foreignRequests, host, launch, openPage, outDir, pagePath } from './support.mjs';

let browser, opened;
before(async () => { browser = await launch(); opened = await openPage(browser); });
after(async () => { await browser.close(); });

const readNumberOf = (text) => Number(text.replace(',', '.'));

// What `calcframe-host absolute` prints for the sample: the shown lines of the page.
function printed(x, y, { observer = '2', white = 'E' } = {}) {
  const r = host(['absolute', x, y, '--observer', observer, '--white', white]);
  const out = r.stdout.toString();
  const line = (re) => (out.match(re) || [])[1];
  const wavelength = line(/(?:dominant|complementary) wavelength\s+(\S+) nm/);
  return {
    wavelength: wavelength ? wavelength + ' nm' : '—',
    purity: wavelength ? line(/excitation purity\s+(\S+) %/) + ' %' : '—',
    sign: wavelength ? line(/sign\s+(.+)$/m).trim() : '—',
    colorimetric: wavelength ? line(/colorimetric purity\s+(\S+) %/) + ' %' : '—',
    reason: r.stderr.replace(/^calcframe-host: /, '').replace(/^no result \(status -?\d+\): /, 'No result: ')
      .replace(/^warning: /, 'Warning: ').trim(),
  };
}

// Two frames: the page has handled the input and painted what it gives.
const settled = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

async function shown(page) {
  await settled(page);
  return page.evaluate(() => Object.fromEntries(['wavelength', 'purity', 'sign', 'colorimetric', 'reason'].map(
    (id) => [id, document.getElementById(id).textContent])));
}

async function choose(page, { observer = '2', white = 'E', numbers = '' }) {
  await page.selectOption('#observer', observer);
  await page.selectOption('#white', numbers ? 'numbers' : white);
  if (numbers) await page.fill('#white-numbers', numbers);
}

// The conditions chosen and the sample typed, as a person does; returns what the page then shows.
async function enter(page, x, y, conditions = {}) {
  await choose(page, conditions);
  await page.fill('#x', x);
  await page.fill('#y', y);
  return shown(page);
}

test('typed samples under every kind of white show the host\'s printed values', async () => {
  const { page } = opened;
  const cases = [
    { x: '0.45', y: '0.41' },
    { x: '0.45', y: '0.41', white: 'D65' },
    { x: '0.30', y: '0.20', white: 'D65', observer: '10' },  // complementary
    { x: '0.7347', y: '0.2653', white: 'A' },
    { x: '0.17', y: '0.01', white: 'C', observer: '10' },
    { x: '0.65', y: '0.75', white: 'D65' },  // outside the locus: a warning
    { x: '0.3333333333333333', y: '0.3333333333333333' },  // at the white: no result
    { x: '0.4', y: '0.5', numbers: '30, 10, 60' },
    { x: '0.2', y: '0.6', numbers: '0.3127, 0.329', observer: '10' },
    { x: '0,45', y: '0,41', white: 'F11' },  // a decimal comma, as typed in much of Europe
    { x: '0,45', y: '0,41', numbers: '95,047; 100; 108,883', as: '95.047,100,108.883' },  // the white's too
    { x: '0.45', y: '0.41', numbers: '0,3127; 0,3290', as: '0.3127,0.3290' },
  ];
  for (const c of cases) {
    const got = await enter(page, c.x, c.y, c);
    const want = printed(c.x.replace(',', '.'), c.y.replace(',', '.'), { observer: c.observer, white: c.as || c.numbers || c.white });
    assert.deepEqual(got, want, JSON.stringify(c));
  }
});

// The host's chromaticity of X, Y, Z: batch's x_from_XYZ and y_from_XYZ, the shortest text of its doubles.
function hostXyOfXYZ(X, Y, Z) {
  const rows = host(['batch', '-'], `X,Y,Z\n${X},${Y},${Z}\n`).stdout.toString().trim().split('\n');
  const names = rows[0].split(','), values = rows[1].split(',');
  return [values[names.indexOf('x_from_XYZ')], values[names.indexOf('y_from_XYZ')]];
}

test('a sample entered as X, Y, Z or as a wavelength and purity, and a difference, show what the host gives', async () => {
  const { page } = opened;
  const said = async (id) => {
    await settled(page);
    return page.evaluate((i) => document.getElementById(i).textContent, id);
  };
  const derived = () => said('derived');
  try {
  await choose(page, { white: 'D65' });
  // X, Y, Z: the batch's chromaticity, and the results of `absolute` at it.
  await page.selectOption('#entry', 'XYZ');
  for (const [id, v] of [['#tri-x', '41.24'], ['#tri-y', '35.76'], ['#tri-z', '18.05']]) await page.fill(id, v);
  const [tx, ty] = hostXyOfXYZ('41.24', '35.76', '18.05');
  assert.deepEqual(await shown(page), printed(tx, ty, { white: 'D65' }));
  const round = (v) => Number(v).toFixed(9);  // the host's nine decimals
  assert.equal(await derived(), `x ${round(tx)}, y ${round(ty)}, from X, Y, Z`);
  await page.fill('#tri-y', '-41.24');
  await page.fill('#tri-z', '0');
  assert.equal(await said('wavelength'), '—');
  assert.match(await said('reason'), /^No chromaticity: .*X \+ Y \+ Z/);
  // The inverse: `calcframe-host invert`'s x, y under the white, and the forward results there.
  await page.selectOption('#entry', 'inverse');
  for (const [w, p, white] of [['585', '60', 'D65'], ['-520', '40', 'A'], ['470', '30', 'E']]) {
    await choose(page, { white });
    await page.fill('#inv-wavelength', w);
    await page.fill('#inv-purity', p);
    const inverse = JSON.parse(host(['invert', w, p, '--white', white, '--json']).stdout.toString());
    assert.deepEqual(await shown(page), printed(String(inverse.x), String(inverse.y), { white }), `${w} nm ${p} %`);
    assert.equal(await derived(), `x ${inverse.x.toFixed(9)}, y ${inverse.y.toFixed(9)}: the inverse of ${w} nm, ${p} %`);
  }
  await page.fill('#inv-wavelength', '900');
  assert.match(await said('reason'), /^No inverse: /);
  // A difference from a reference: the lines `calcframe-host difference` prints.
  await page.selectOption('#entry', 'xy');
  await choose(page, {});
  for (const [rx, ry, x, y] of [['0.45', '0.41', '0.46', '0.40'], ['0.45', '0.41', '0.30', '0.20']]) {
    await page.fill('#x', x);
    await page.fill('#y', y);
    await page.fill('#ref-x', rx);
    await page.fill('#ref-y', ry);
    const r = host(['difference', rx, ry, x, y]);
    const out = r.stdout.toString(), line = (re) => out.match(re)[1];
    const warning = r.stderr.match(/warning: (.*)/);
    assert.equal(await said('difference-result'), `Difference (sample − reference): dominant wavelength ` +
      `${line(/difference[^]*dominant wavelength\s+(\S+) nm/)} nm, excitation purity ${line(/difference[^]*excitation purity\s+(\S+) %/)} %` +
      (warning ? `; warning: ${warning[1]}` : ''));
  }
  await page.fill('#ref-x', '0.3333333333333333');
  await page.fill('#ref-y', '0.3333333333333333');
  assert.match(await said('difference-result'), /^Difference: none \(reference: /);
  await page.fill('#ref-y', 'abc');
  assert.match(await said('difference-result'), /reference x and y are numbers/);
  assert.equal(await page.getAttribute('#ref-y', 'aria-invalid'), 'true');
  await page.fill('#ref-x', '');
  await page.fill('#ref-y', '');
  assert.equal(await said('difference-result'), '');
  } finally {  // as the other tests expect the page: x, y entered, no reference
    await page.selectOption('#entry', 'xy');
    await page.fill('#ref-x', '');
    await page.fill('#ref-y', '');
    await page.fill('#x', '0.45');
    await page.fill('#y', '0.41');
  }
});

test('text that is no number is said so, and nothing is shown', async () => {
  const { page } = opened;
  await choose(page, {});
  await page.fill('#x', '0.4x');
  const s = await shown(page);
  assert.equal(s.wavelength, '—');
  assert.match(s.reason, /x and y are numbers/);
  assert.equal(await page.getAttribute('#x', 'aria-invalid'), 'true');
  await page.fill('#x', '0.45');
  assert.notEqual((await shown(page)).wavelength, '—');
  // Typed with the keyboard: "45%" leaves no diagram of the last sample, and the field is marked to see.
  await page.click('#x', { clickCount: 3 });
  await page.keyboard.type('45%');
  await page.waitForFunction(() => document.querySelector('#x').getAttribute('aria-invalid') === 'true');
  const after = await page.evaluate(() => ({
    svg: document.querySelector('#diagram svg') !== null,
    handles: getComputedStyle(document.querySelector('#handles')).visibility === 'hidden',
    download: document.querySelector('#download-svg').disabled,
    border: getComputedStyle(document.querySelector('#x')).borderTopColor,
    reason: document.querySelector('#reason').textContent,
  }));
  assert.deepEqual(after, { svg: false, handles: true, download: true, border: 'rgb(176, 0, 32)', reason: 'x and y are numbers, such as 0.45' });
  await page.click('#x', { clickCount: 3 });
  await page.keyboard.type('0.45');
  await page.waitForFunction(() => document.querySelector('#diagram svg') !== null);
  assert.equal(await page.evaluate(() => document.querySelector('#download-svg').disabled), false);
});

async function centre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

test('dragging the sample handle with the mouse moves the sample and the results', async () => {
  const { page } = opened;
  await enter(page, '0.45', '0.41', { white: 'D65' });
  const from = await centre(page, '#sample-handle');
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; ++i) await page.mouse.move(from.x - 12 * i, from.y + 8 * i);
  await page.mouse.up();
  const x = await page.inputValue('#x'), y = await page.inputValue('#y');
  assert.ok(Number(x) < 0.45 - 0.1 && Number(y) < 0.41 - 0.05, `moved to ${x}, ${y}`);
  assert.deepEqual(await shown(page), printed(x, y, { white: 'D65' }));
  const to = await centre(page, '#sample-handle');  // the handle followed the pointer
  assert.ok(Math.abs(to.x - (from.x - 120)) < 3 && Math.abs(to.y - (from.y + 80)) < 3, JSON.stringify({ from, to }));
});

test('touch and pen drags move the white, which becomes a chromaticity', async () => {
  const { page } = opened;
  for (const pointerType of ['touch', 'pen']) {
    await enter(page, '0.45', '0.41', { white: 'D65' });
    const from = await centre(page, '#white-handle');
    await page.evaluate(({ from, pointerType }) => {
      const target = document.getElementById('white-handle');
      const fire = (type, dx, dy) => target.dispatchEvent(new PointerEvent(type, {
        bubbles: true, cancelable: true, pointerId: 7, pointerType, isPrimary: true,
        clientX: from.x + dx, clientY: from.y + dy }));
      fire('pointerdown', 0, 0);
      for (let i = 1; i <= 5; ++i) fire('pointermove', 6 * i, -4 * i);
      fire('pointerup', 30, -20);
    }, { from, pointerType });
    assert.equal(await page.inputValue('#white'), 'numbers', pointerType);
    const numbers = await page.inputValue('#white-numbers');
    const [wx, wy] = numbers.split(',').map(Number);
    assert.ok(wx > 0.3127 + 0.03 && wy > 0.329 + 0.02, `${pointerType}: white at ${numbers}`);
    assert.deepEqual(await shown(page), printed('0.45', '0.41', { white: numbers.replace(' ', '') }), pointerType);
  }
});

test('a finger drags the white handle by the DevTools protocol\'s touch input, and the page does not scroll', async () => {
  const { page } = opened;
  await enter(page, '0.45', '0.41', { white: 'D65' });
  await page.evaluate(() => window.scrollTo(0, 0));
  const from = await centre(page, '#white-handle');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await touch('touchStart', [{ x: from.x, y: from.y }]);
  for (let i = 1; i <= 12; ++i) await touch('touchMove', [{ x: from.x + 5 * i, y: from.y + 6 * i }]);
  await touch('touchEnd', []);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  await cdp.detach();
  await page.waitForFunction(() => document.querySelector('#white').value === 'numbers');
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  const to = await centre(page, '#white-handle');
  assert.ok(Math.abs(to.x - (from.x + 60)) < 3 && Math.abs(to.y - (from.y + 72)) < 3, JSON.stringify({ from, to }));
});

test('the arrow keys move a focused handle', async () => {
  const { page } = opened;
  await enter(page, '0.45', '0.41', {});
  await page.focus('#sample-handle');
  for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowUp');
  await shown(page);
  assert.equal(await page.inputValue('#x'), '0.455');
  assert.equal(await page.inputValue('#y'), '0.42');
  assert.deepEqual(await shown(page), printed('0.455', '0.42'));
});

test('every control has a label and is reached by the keyboard', async () => {
  const unlabelled = await opened.page.evaluate(() => {
    const controls = document.querySelectorAll('input, select, button, textarea, [role=slider], [role=button], a[href], output');
    const named = (e) => (e.getAttribute('aria-label') || '').trim() !== '' ||
      (e.getAttribute('aria-labelledby') || '').split(' ').some((id) => (document.getElementById(id)?.textContent || '').trim() !== '') ||
      (e.id && [...document.querySelectorAll(`label[for="${e.id}"]`)].some((l) => l.textContent.trim() !== '')) ||
      e.closest('label') !== null || (e.tagName === 'BUTTON' || e.tagName === 'A') && e.textContent.trim() !== '';
    return [...controls].filter((e) => !named(e) || e.tabIndex < 0 && e.tagName !== 'OUTPUT').map((e) => e.outerHTML.slice(0, 80));
  });
  assert.deepEqual(unlabelled, []);
});

test('on a phone-sized screen the page fits its width', async () => {
  const phone = await openPage(browser, { width: 390, height: 844 });
  const widths = await phone.page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide on a ${widths[1]} px screen`);
  // Handles a fingertip can take, and the rest of the diagram scrolls the page under a finger.
  const handle = await phone.page.locator('#sample-handle').boundingBox();
  assert.ok(handle.width >= 27, `the handle is ${handle.width} px wide`);
  // The results straight under the diagram, within the first screen, then the sample's fields.
  const bottom = async (id) => { const b = await phone.page.locator(id).boundingBox(); return b.y + b.height; };
  assert.ok(await bottom('#purity') <= 844, `the results end ${await bottom('#purity')} px down`);
  assert.ok((await phone.page.locator('#results').boundingBox()).y > (await phone.page.locator('#diagram').boundingBox()).y);
  assert.ok((await phone.page.locator('#x').boundingBox()).y < (await phone.page.locator('#white').boundingBox()).y);
  // A real swipe (the DevTools protocol's touch input) on the diagram away from the handles scrolls.
  const box = await phone.page.locator('#diagram').boundingBox();
  const cdp = await phone.page.context().newCDPSession(phone.page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  const at = { x: box.x + 30, y: box.y + 40 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
  for (let i = 1; i <= 10; ++i) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: at.x, y: at.y - 15 * i }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await phone.page.waitForFunction(() => window.scrollY > 0, null, { timeout: 5000 });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  await phone.page.evaluate(() => window.scrollTo(0, 0));
  // A batch's diagram has its legend below the frame: the picture as narrow as the frame, its text readable.
  await phone.page.setInputFiles('#csv', { name: 'lamps.csv', mimeType: 'text/csv', buffer: Buffer.from('x,y\n0.69,0.305\n0.58,0.41\n') });
  await phone.page.waitForSelector('#batch-diagram svg');
  const viewBox = await phone.page.$eval('#batch-diagram svg', (s) => s.getAttribute('viewBox').split(' ').map(Number));
  assert.ok(viewBox[2] < 700, `the batch's diagram is ${viewBox[2]} wide: its legend is beside the frame`);
  await phone.page.screenshot({ path: path.join(outDir(), 'screenshot-phone.png'), fullPage: true });
  assert.deepEqual(foreignRequests(phone.log), []);
  await phone.context.close();
});

test('at 320 CSS px (a zoomed or the smallest phone) the page reflows without sideways scrolling', async () => {
  const narrow = await openPage(browser, { width: 320, height: 700 });
  await narrow.page.fill('#x', '0.45');
  await narrow.page.fill('#y', '0.41');
  const widths = await narrow.page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide on a ${widths[1]} px screen`);
  await narrow.page.screenshot({ path: path.join(outDir(), 'screenshot-320.png'), fullPage: true });
  await narrow.context.close();
});

test('a 300-digit number wraps in the results and never widens the page', async () => {
  const narrow = await openPage(browser, { width: 390, height: 844 });
  // In every field a person can type into, with the results, the reason and the region's lines shown.
  for (const [x, y, white] of [['0.' + '4'.repeat(300), '0.' + '3'.repeat(300), '9'.repeat(300) + ', 100, 108'],
    ['4'.repeat(300), '3'.repeat(300), '1e' + '9'.repeat(300)]]) {
    await narrow.page.selectOption('#white', 'numbers');
    await narrow.page.fill('#white-numbers', white);
    await narrow.page.selectOption('#region', 'ece-r48/red');
    await narrow.page.fill('#u-x', '0.00' + '1'.repeat(300));
    await narrow.page.fill('#u-y', '0.001');
    await narrow.page.fill('#x', x);
    await narrow.page.fill('#y', y);
    await narrow.page.waitForTimeout(300);
    const widths = await narrow.page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide on a ${widths[1]} px screen`);
  }
  await narrow.context.close();
});

test('the observer and white are remembered between visits, in the browser alone', async () => {
  const visit = await openPage(browser);
  await visit.page.selectOption('#observer', '10');
  await visit.page.selectOption('#white', 'numbers');
  await visit.page.click('#white-numbers');  // typed by real keys, and the page reloaded with the field still focused
  await visit.page.keyboard.press('Control+A');
  await visit.page.keyboard.type('0.3127, 0.329');
  await visit.page.reload();
  await visit.page.waitForSelector('body[data-ready=true]');
  const kept = await visit.page.evaluate(() => ['observer', 'white', 'white-numbers'].map((id) => document.getElementById(id).value));
  assert.deepEqual(kept, ['10', 'numbers', '0.3127, 0.329']);
  assert.match(await visit.page.textContent('#wavelength'), / nm$/);  // and computed under them
  assert.deepEqual(foreignRequests(visit.log), []);
  await visit.context.close();
});

test('the Content-Security-Policy forbids every connection', async () => {
  const probe = await openPage(browser);
  const csp = await probe.page.getAttribute('meta[http-equiv=Content-Security-Policy]', 'content');
  assert.match(csp, /default-src 'none'/);
  assert.match(csp, /connect-src 'none'/);
  const outcome = await probe.page.evaluate(() => fetch('data:text/plain,x').then(() => 'fetched', (e) => 'refused: ' + e.name));
  assert.equal(outcome, 'refused: TypeError');
  assert.deepEqual(foreignRequests(probe.log), []);
  await probe.context.close();
});

test('the diagram downloads as the shown SVG and as a PNG of twice its size', async () => {
  const { page } = opened;
  await enter(page, '0.3', '0.2', { white: 'D65' });
  const [svgDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-svg')]);
  const svg = fs.readFileSync(await svgDownload.path(), 'utf8');
  assert.equal(svgDownload.suggestedFilename(), 'calcframe-diagram.svg');
  assert.equal(svg, await page.evaluate(() => calcframe.diagramSvg(0.3, 0.2, { white: 'D65' })));
  assert.match(svg, /complementary/);
  const [pngDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
  const png = fs.readFileSync(await pngDownload.path());
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  const [w, h] = svg.match(/viewBox="0 0 ([\d.]+) ([\d.]+)"/).slice(1).map(Number);
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [Math.round(2 * w), Math.round(2 * h)]);
});

test('the ES module gives integrators the same API', async () => {
  // Served from a made-up origin inside the test browser: module scripts do not load from file://.
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.route('http://calcframe.test/**', (route) => {
    const name = new URL(route.request().url()).pathname;
    if (name === '/calcframe.mjs') {
      return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(path.join(outDir(), 'calcframe.mjs')) });
    }
    return route.fulfill({ contentType: 'text/html', body: '<script type="module">import calcframe from "./calcframe.mjs"; ' +
      'await calcframe.ready; window.result = calcframe.absolute(0.45, 0.41, { white: "D65" });</script>' });
  });
  await page.goto('http://calcframe.test/');
  await page.waitForFunction(() => window.result !== undefined);
  const fromModule = await page.evaluate(() => window.result);
  const fromPage = await opened.page.evaluate(() => calcframe.absolute(0.45, 0.41, { white: 'D65' }));
  assert.deepEqual(fromModule, fromPage);
  assert.deepEqual(errors, []);
  await context.close();
});

test('without WebAssembly (a JIT-less browser) the page says so instead of staying blank', async () => {
  const jitless = await launch(['--js-flags=--jitless']);
  try {
    const page = await (await jitless.newContext()).newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto('file://' + pagePath());
    await page.waitForFunction(() => /needs WebAssembly/.test(document.getElementById('reason').textContent), null,
      { timeout: 30000 });
    assert.equal(await page.evaluate(() => document.body.dataset.ready), undefined);
    // At the top, within the first screen, as an alert; the controls that cannot work are off.
    const alert = await page.locator('#startup-failure').boundingBox();
    assert.ok(alert !== null && alert.y + alert.height < 600, JSON.stringify(alert));
    assert.match(await page.textContent('#startup-failure'), /needs WebAssembly/);
    assert.equal(await page.isDisabled('#x'), true);
    assert.equal(await page.isDisabled('#csv'), true);
  } finally {
    await jitless.close();
  }
});

test('axe-core finds no accessibility violation, before and after a sample and a batch', async () => {
  const { page } = opened;
  assert.deepEqual(await axeViolations(page), []);
  await enter(page, '0.45', '0.41', { white: 'D65' });
  await page.evaluate(() => { delete document.body.dataset.batch; });
  const file = path.join(outDir(), 'axe-rows.csv');
  fs.writeFileSync(file, 'x,y\n0.45,0.41\n0.3,0.2\n');
  await page.setInputFiles('#csv', file);
  await page.waitForSelector('body[data-batch=done]');
  assert.deepEqual(await axeViolations(page), []);
  fs.rmSync(file);
});

test('a screen reader hears the result once it settles, not at every keystroke; the handles say their value', async () => {
  const { page } = opened;
  await enter(page, '0.45', '0.41', { white: 'D65' });
  await page.waitForTimeout(1000);
  await page.evaluate(() => {
    window.announced = [];
    new MutationObserver(() => window.announced.push(document.getElementById('announce').textContent))
      .observe(document.getElementById('announce'), { childList: true, characterData: true, subtree: true });
  });
  await page.click('#x', { clickCount: 3 });
  await page.keyboard.type('0.3012', { delay: 40 });
  await page.waitForTimeout(1500);
  const announced = await page.evaluate(() => window.announced);
  assert.equal(announced.length, 1, JSON.stringify(announced));
  assert.match(announced[0], /^Dominant wavelength [\d.]+ nm, excitation purity [\d.]+ %$/);
  assert.equal(await page.getAttribute('#sample-handle', 'aria-valuenow'), '0.3012');
  assert.match(await page.getAttribute('#sample-handle', 'aria-valuetext'), /^x 0\.3012, y 0\.41$/);
});

test('a region and u(x), u(y): pass or fail, the margins, the uncertainty and the ellipse, as the host gives them', async () => {
  const { page } = opened;
  await enter(page, '0.58', '0.41', { white: 'E' });
  await page.selectOption('#region', 'ece-r48/amber');
  await page.fill('#u-x', '0.0015');
  await page.fill('#u-y', '0.0015');
  await page.waitForFunction(() => document.querySelector('#uncertainty-result').textContent !== '');
  const out = host(['absolute', '0.58', '0.41', '--region', 'ece-r48/amber', '--u-xy', '0.0015', '0.0015']).stdout.toString();
  const line = (re) => out.match(re)[1];
  const region = await page.textContent('#region-result');
  assert.equal(region, 'Region ece-r48/amber: ' + line(/region ece-r48\/amber\s+(pass: .*)$/m).replace("u'v'", 'u′v′'));
  const u = await page.textContent('#uncertainty-result');
  assert.ok(u.startsWith(`u(wavelength) ${line(/u\(wavelength\)\s+(\S+) nm/)} nm, u(purity) ${line(/u\(purity\)\s+(\S+) %/)} % (GUM first order)`), u);
  assert.ok(u.includes(`interval ${line(/wavelength at 95.0 %\s+(\[.*\]) nm/)} nm`), u);
  assert.ok(u.endsWith(`p inside ${line(/p inside ece-r48\/amber\s+(\S+): conforming/)}: conforming`), u);
  const svg = await page.evaluate(() => document.querySelector('#diagram svg').outerHTML);
  assert.match(svg, /coverage-ellipse/);
  assert.match(svg, /amber/);  // the region's outline with its name
  // Framed on the region: the host's --zoom region picture, and the handle where the zoomed frame puts
  // the sample; a real mouse drag of 40 px moves it by 40 px at the zoomed scale.
  await page.check('#zoom');
  await page.waitForFunction(() => document.querySelector('#diagram svg').outerHTML.includes('-frame'));
  const file = path.join(outDir(), 'zoomed-host.svg');
  host(['absolute', '0.58', '0.41', '--region', 'ece-r48/amber', '--u-xy', '0.0015', '0.0015', '--zoom', 'region', '--svg', file]);
  const raster = /data:image\/png;base64,[A-Za-z0-9+/=]+/g;
  const zoomed = await page.evaluate(() => calcframe.diagramSvg(0.58, 0.41,
    { region: 'ece-r48/amber', uXy: [0.0015, 0.0015], zoom: 'region' }));  // what the page shows, as text
  assert.equal(zoomed.replace(raster, 'R'), fs.readFileSync(file, 'utf8').replace(raster, 'R'));
  const frame = await page.evaluate(() => calcframe.frameOf({ region: 'ece-r48/amber', zoom: 'region' }));
  assert.ok(frame.scale > 2 * 600, `the zoomed scale is ${frame.scale}`);
  const cx = Number(await page.getAttribute('#sample-handle', 'cx'));
  assert.ok(Math.abs(cx - (frame.left + (0.58 - frame.x0) * frame.scale)) < 1e-6, `the handle at ${cx}`);
  const box = await page.locator('#sample-handle').boundingBox();
  const shownScale = await page.evaluate(() => {  // CSS px per viewBox unit
    const svg = document.querySelector('#diagram svg');
    return svg.getBoundingClientRect().width / Number(svg.getAttribute('viewBox').split(' ')[2]);
  });
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 4; ++i) await page.mouse.move(box.x + box.width / 2 + 10 * i, box.y + box.height / 2);
  await page.mouse.up();
  const moved = readNumberOf(await page.inputValue('#x')) - 0.58;
  assert.ok(Math.abs(moved - 40 / shownScale / frame.scale) < 2e-4, `moved ${moved}`);
  await page.uncheck('#zoom');
  await enter(page, '0.58', '0.41', { white: 'E' });
  // The diagram is the host's for the same options, byte for byte but for the stored PNG.
  await page.selectOption('#observer', '10');
  assert.match(await page.textContent('#reason'), /a region takes CIE 1931 2° chromaticities/);
  await page.selectOption('#observer', '2');
  await page.selectOption('#region', '');
  await page.fill('#u-x', '');
  await page.fill('#u-y', '');
  await page.waitForFunction(() => document.querySelector('#uncertainty-result').textContent === '');
  assert.equal(await page.textContent('#region-result'), '');
});

test('the page made no request and logged no error', () => {
  assert.deepEqual(foreignRequests(opened.log), []);
  assert.deepEqual(opened.log.errors, []);
  assert.deepEqual(opened.log.console.filter((m) => m.type === 'error' || m.type === 'warning'), []);
});
