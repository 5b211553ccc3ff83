// The seeded samples and inverses every browser's page is held to the native plug-in with, the
// function a page evaluates for them, and the comparison: every status equal, every double within
// 1e-12 relative, the bit-identical share counted. Chromium (api.test.mjs) and Firefox alike.
import assert from 'node:assert/strict';
import { close, fromHex, hexOf, random, reference } from './support.mjs';

export const whites = ['E', 'D65', 'A', 'C', 'D50', 'F11', '95.047,100,108.883', '30,10,60', '0.3127,0.329', 'D60'];

export function samples(n, seed) {
  const r = random(seed);
  const out = [];
  for (let i = 0; i < n; ++i) {
    const observer = i % 2 === 0 ? 2 : 10;
    const white = whites[i % whites.length];
    let x, y;
    if (i % 10 === 9) { x = 1 / 3 + (r() - 0.5) * 1e-6; y = 1 / 3 + (r() - 0.5) * 1e-6; }  // close to E
    else if (i % 10 === 8) { x = r() * 3 - 1; y = r() * 3 - 1; }  // anywhere, far outside too
    else { x = r() * 0.8; y = r() * 0.9; }
    out.push({ observer, white, x, y });
  }
  // Values no colour has: each as x and as y, under E and D65.
  const odd = [NaN, Infinity, -Infinity, -0, 0, 5e-324, -5e-324, 1e308, -1e308, 2.2250738585072014e-308];
  for (const v of odd) {
    for (const white of ['E', 'D65']) {
      out.push({ observer: 2, white, x: v, y: 0.3 }, { observer: 10, white, x: 0.3, y: v });
    }
  }
  return out;
}

export function inverses(n, seed) {
  const r = random(seed);
  const inverse = [];
  for (let i = 0; i < n; ++i) {
    const complementary = i % 4 === 3;
    const wavelength = complementary ? -(495 + r() * 72) : 355 + r() * 355;  // some beyond each end
    inverse.push({ observer: i % 2 === 0 ? 2 : 10, white: whites[i % 4], wavelength, purity: r() * 125 - 2 });
  }
  for (const v of [NaN, Infinity, -Infinity, -0, 360, 700, 701, -495, -566.5, 120, 1e308]) {
    inverse.push({ observer: 10, white: 'E', wavelength: v, purity: 50 }, { observer: 2, white: 'D65', wavelength: 580, purity: v });
  }
  return inverse;
}

// Evaluated in the page with [forward, inverse]: a line of status and hex doubles for each.
export function pageLines([forward, inverse]) {
  const view = new DataView(new ArrayBuffer(8));
  const hex = (v) => { view.setFloat64(0, v); return view.getBigUint64(0).toString(16).padStart(16, '0'); };
  const white = (w) => (/^[A-Z]/.test(w) ? w : w.split(',').map(Number));
  const lines = forward.map((s) => {
    const a = calcframe.absolute(s.x, s.y, { observer: s.observer, white: white(s.white) });
    return [a.status, ...[a.wavelength, a.purity, a.sign, a.colorimetricPurity, ...a.locus, ...a.purple, ...a.white].map(hex),
      a.warnings.length, a.reasonCode].join(' ');
  });
  for (const s of inverse) {
    const v = calcframe.invert(s.wavelength, s.purity, { observer: s.observer, white: white(s.white) });
    lines.push([v.status, hex(v.x), hex(v.y)].join(' '));
  }
  return lines;
}

// The native plug-in's lines for the same cases (the reference program).
export function nativeLines(forward, inverse) {
  return reference([
    ...forward.map((s) => `A ${hexOf(s.x)} ${hexOf(s.y)} ${s.observer} ${s.white}`),
    ...inverse.map((s) => `I ${hexOf(s.wavelength)} ${hexOf(s.purity)} ${s.observer} ${s.white}`),
  ]);
}

// Asserts the page's lines against the native ones; returns the counts, for the log.
export function compareWithNative(got, want, forward, inverse) {
  assert.equal(got.length, want.length);
  let doubles = 0, identical = 0, results = 0;
  const worst = { rel: 0, where: '' };
  for (let i = 0; i < want.length; ++i) {
    const w = want[i].split(' '), g = got[i].split(' ');
    const what = i < forward.length ? `sample ${JSON.stringify(forward[i])}` : `inverse ${JSON.stringify(inverse[i - forward.length])}`;
    assert.equal(g[0], w[0], `${what}: status`);
    if (w[0] === '1') ++results;
    const n = i < forward.length ? 10 : 2;
    for (let k = 1; k <= n; ++k) {
      const a = fromHex(g[k]), b = fromHex(w[k]);
      ++doubles;
      if (g[k] === w[k] || (Number.isNaN(a) && Number.isNaN(b))) { ++identical; continue; }
      assert.ok(close(a, b), `${what}: value ${k} is ${a}, natively ${b}`);
      const rel = Math.abs(a - b) / Math.max(Math.abs(a), Math.abs(b));
      if (rel > worst.rel) Object.assign(worst, { rel, where: what });
    }
    if (i < forward.length) assert.equal(Number(g[11]) > 0, Number(w[11]) > 0, `${what}: warnings`);
  }
  return `${forward.length} samples and ${inverse.length} inverses (${results} results): ` +
    `${identical} of ${doubles} doubles bit-identical (${(100 * identical / doubles).toFixed(3)} %)` +
    (worst.rel > 0 ? `; largest relative difference ${worst.rel.toExponential(2)} (${worst.where})` : '');
}
