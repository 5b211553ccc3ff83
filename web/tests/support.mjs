// What the browser tests share: Debian's chromium driven by playwright-core, the page opened from
// file:// with every request and console message recorded, the native host and reference programs,
// and seeded numbers.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

const required = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set (./build.sh web sets it)`);
  return v;
};
export const pagePath = () => path.resolve(required('CALCFRAME_PAGE'));
export const hostPath = () => required('CALCFRAME_HOST');
export const referencePath = () => required('CALCFRAME_WEB_REFERENCE');
export const outDir = () => path.dirname(pagePath());

// A browser on PATH by one of `names`, or the one the variable `setting` names: users' browsers live
// elsewhere than Debian's.
export function browserPath(setting, names, install) {
  if (process.env[setting]) return process.env[setting];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error(`no ${names[0]} on PATH (apt-get install ${install}, or set ${setting})`);
}
const chromiumPath = () => browserPath('CHROMIUM', ['chromium', 'chromium-browser'], 'chromium');

export async function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...extraArgs],
  });
}

// The page, ready, with its requests, console messages and page errors recorded.
export async function openPage(browser, viewport = { width: 1280, height: 1000 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  const log = { requests: [], console: [], errors: [] };
  page.on('request', (r) => log.requests.push(r.url()));
  page.on('console', (m) => log.console.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => log.errors.push(e.message));
  page.on('worker', (w) => w.on('console', (m) => log.console.push({ type: m.type(), text: m.text() })));
  await page.goto('file://' + pagePath());
  const failed = new Promise((_, reject) => page.on('pageerror', (e) => reject(new Error('the page failed: ' + e.message))));
  await Promise.race([page.waitForSelector('body[data-ready=true]', { timeout: 30000 }), failed]);
  return { page, context, log };
}

// The requests a page made other than loading itself and reading its own blob: URLs (the worker's
// script, the downloads), which never leave the browser: there must be none.
export const foreignRequests = (log) => log.requests.filter((u) => u !== 'file://' + pagePath() && !u.startsWith('blob:'));

export function host(args, input) {
  const r = spawnSync(hostPath(), args, { input, maxBuffer: 1 << 30 });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr.toString() };
}

export function reference(lines) {
  return execFileSync(referencePath(), { input: lines.join('\n') + '\n', maxBuffer: 1 << 28 }).toString().trim().split('\n');
}

// xorshift64*, seeded: the same samples on every run.
export function random(seed) {
  let s = BigInt(seed) | 1n;
  return () => {
    s ^= s >> 12n; s ^= (s << 25n) & 0xFFFFFFFFFFFFFFFFn; s ^= s >> 27n;
    return Number(((s * 0x2545F4914F6CDD1Dn) & 0xFFFFFFFFFFFFFFFFn) >> 11n) / 2 ** 53;
  };
}

const view = new DataView(new ArrayBuffer(8));
export const hexOf = (v) => { view.setFloat64(0, v); return view.getBigUint64(0).toString(16).padStart(16, '0'); };
export const fromHex = (h) => { view.setBigUint64(0, BigInt('0x' + h)); return view.getFloat64(0); };

// Within 1e-12 relative (both NaN counts as equal; zeros within 1e-300).
export function close(a, b) {
  if (Number.isNaN(a) || Number.isNaN(b)) return Number.isNaN(a) && Number.isNaN(b);
  return a === b || Math.abs(a - b) <= 1e-12 * Math.max(Math.abs(a), Math.abs(b), 1e-300);
}

// Two CSV outputs: the same bytes, or the same but for numbers within 1e-12 (last digits where the
// maths differ). Compared line by line and field by field, on the delimiter the header shows (a
// decimal comma read as such where the delimiter is not a comma). Returns "" when they agree, else where
// they first differ.
export function compareCsv(got, want) {
  if (Buffer.compare(Buffer.from(got), Buffer.from(want)) === 0) return '';
  const a = Buffer.from(got).toString().split('\n'), b = Buffer.from(want).toString().split('\n');
  if (a.length !== b.length) return `line counts differ: ${a.length} vs ${b.length}`;
  const head = b.find((l) => l.includes(',') || l.includes(';') || l.includes('\t')) || '';
  const d = head.includes('\t') ? '\t' : head.includes(';') ? ';' : ',';
  const number = (t) => (/^\s*-?\d+(?:[.,]\d+)?(?:e[+-]?\d+)?\s*$/i.test(t) ? Number(t.replace(',', '.')) : NaN);
  for (let i = 0; i < a.length; ++i) {
    if (a[i] === b[i]) continue;
    const f = a[i].split(d), g = b[i].split(d);
    if (f.length !== g.length) return `line ${i + 1}: field counts differ: ${f.length} vs ${g.length}`;
    for (let k = 0; k < f.length; ++k) {
      if (f[k] === g[k]) continue;
      const x = number(f[k]), y = number(g[k]);
      if (!(Number.isFinite(x) && Number.isFinite(y) && close(x, y))) return `line ${i + 1}, field ${k + 1}: ${f[k]} vs ${g[k]}`;
    }
  }
  return '';
}

// axe-core's accessibility rules run in the page (playwright's or puppeteer's: both evaluate a string):
// each violation as "impact id: the elements", none expected.
export async function axeViolations(page) {
  const source = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), 'node_modules/axe-core/axe.min.js'), 'utf8');
  await page.evaluate(source);
  const found = await page.evaluate('axe.run(document, { resultTypes: ["violations"] }).then((r) => r.violations.map(' +
    '(v) => `${v.impact} ${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`))');
  return found;
}
