// The JavaScript API against the native plug-in: ten thousand seeded samples under both observers and
// several whites, forward and inverse; every status equal, every double within 1e-12 relative, and the
// share of bit-identical doubles printed.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { foreignRequests, host, launch, openPage } from './support.mjs';
import { compareWithNative, inverses, nativeLines, pageLines, samples } from './native_cases.mjs';

let browser, opened;
before(async () => { browser = await launch(); opened = await openPage(browser); });
after(async () => { await browser.close(); });

test('absolute and invert give the native plug-in\'s statuses and doubles', async () => {
  const forward = samples(10000, 20261225), inverse = inverses(4000, 7);
  const got = await opened.page.evaluate(pageLines, [forward, inverse]);
  console.log(`# api: ${compareWithNative(got, nativeLines(forward, inverse), forward, inverse)}`);
});

// The host's JSON and CSV write the shortest text of each double: the API's doubles are those, exactly.
test('difference and xyFromXYZ give the host\'s doubles, its warning and its reasons', async () => {
  const pairs = [[[0.45, 0.41], [0.46, 0.40], 'E'], [[0.45, 0.41], [0.30, 0.20], 'D65'], [[0.17, 0.01], [0.7, 0.29], 'A'],
    [[1 / 3, 1 / 3], [0.5, 0.4], 'E']];
  for (const [ref, s, white] of pairs) {
    const got = await opened.page.evaluate(([r, t, w]) => calcframe.difference(r, t, { white: w }), [ref, s, white]);
    const run = host(['difference', ...[...ref, ...s].map(String), '--white', white, '--json']);
    const want = JSON.parse(run.stdout.toString());
    assert.equal(got.status, want.status, JSON.stringify([ref, s, white]));
    if (want.status === 1) {
      assert.deepEqual([got.wavelength, got.purity, got.sign], [want.difference.wavelength, want.difference.purity,
        want.difference.sign]);
      assert.equal(got.warning, want.warning || '');
    } else {
      assert.match(got.reason, /^reference: sample at the white point/);
    }
  }
  const triples = [[41.24, 35.76, 18.05], [0.5, 1e-300, 0.5], [1, -1, 0], [1e308, 1e308, 1e308]];
  const csv = host(['batch', '-'], 'X,Y,Z\n' + triples.map((t) => t.join(',')).join('\n') + '\n')
    .stdout.toString().trim().split('\n').slice(1).map((l) => l.split(','));
  const got = await opened.page.evaluate((ts) => ts.map((t) => calcframe.xyFromXYZ(...t)), triples);
  got.forEach((g, i) => {
    const row = csv[i];
    if (row[3] === '') {
      assert.equal(g.status, 0, JSON.stringify(triples[i]));
      assert.equal(g.reason, row.slice(9).join(',').replace(/^"|"$/g, ''));  // the reason field, unquoted
    } else {
      assert.deepEqual([g.x, g.y, g.status], [Number(row[3]), Number(row[4]), 1], JSON.stringify(triples[i]));
    }
  });
  assert.equal(await opened.page.evaluate(() => calcframe.xyFromXYZ(1, 2, Infinity).status), 0);
});

test('refused options throw, as the host refuses them', async () => {
  const messages = await opened.page.evaluate(() => {
    const tryIt = (f) => { try { f(); return 'no error'; } catch (e) { return e.constructor.name + ': ' + e.message; } };
    return [
      tryIt(() => calcframe.absolute(0.4, 0.4, { observer: 5 })),
      tryIt(() => calcframe.absolute(0.4, 0.4, { white: 'D99x' })),
      tryIt(() => calcframe.absolute(0.4, 0.4, { white: [1, 2, 3, 4] })),
      tryIt(() => calcframe.invert(580, 50, { observer: '2' })),
      tryIt(() => calcframe.diagramSvg(0.4, 0.4, { width: 1e308 })),
      tryIt(() => calcframe.diagramSvg(0.4, 0.4, { width: 0.5 })),
      tryIt(() => calcframe.batchResult('x,y\n0.4,0.4\n', { diagram: { height: -1 } })),
      tryIt(() => calcframe.absolute(0.4, 0.4, { white: 'D56' })),
      calcframe.invert(699, 50, { white: 'D65' }).status,
      JSON.stringify(calcframe.observers),
      calcframe.absolute(0.45, 0.41, { observer: 'cie1964-10' }).wavelength === calcframe.absolute(0.45, 0.41, { observer: 10 }).wavelength,
      calcframe.absolute(0.45, 0.41, { observer: 'CIE 1931 2 Degree Standard Observer' }).wavelength === calcframe.absolute(0.45, 0.41).wavelength,
    ];
  });
  // The observers come from the engine's table, with the names the host's --observer takes.
  assert.equal(messages.at(-3), JSON.stringify([{ degrees: 2, label: 'CIE 1931 2° observer' }, { degrees: 10, label: 'CIE 1964 10° observer' }]));
  assert.equal(messages.at(-2), true);
  assert.equal(messages.at(-1), true);
  assert.match(messages[0], /^RangeError: the observer is 2 or 10/);
  assert.match(messages[1], /^RangeError: .*D99x/);
  assert.match(messages[2], /^RangeError: a white is a name/);
  assert.equal(messages[3], 'no error');  // "2" is the observer 2, as the host reads it
  // The drawing sizes and the typo whites the host refuses, in the host's words; the inverse at the end.
  assert.equal(messages[4], 'RangeError: the diagram\'s width takes 100 to 20000 px (0 for its natural 806), not 1e+308');
  assert.match(messages[5], /^RangeError: the diagram's width takes 100 to 20000 px .*not 0\.5$/);
  assert.match(messages[6], /^RangeError: the diagram's height takes 100 to 20000 px/);
  assert.match(messages[7], /^RangeError: unknown white "D56": did you mean D65, or D5600 for 5600 K daylight\?/);
  assert.equal(messages[8], 1);
});

test('the API made no request and logged no error', () => {
  assert.deepEqual(foreignRequests(opened.log), []);
  assert.deepEqual(opened.log.errors, []);
  assert.deepEqual(opened.log.console.filter((m) => m.type === 'error' || m.type === 'warning'), []);
});

test('the diagrams are the host\'s, but for the embedded raster\'s compression', async () => {
  const cases = [
    { x: 0.45, y: 0.41, white: 'D65', args: ['--white', 'D65'] },
    { x: 0.3, y: 0.2, white: 'E', observer: 10, args: ['--observer', '10'] },
    { x: 3, y: 3, white: 'E', args: [] },  // outside the frame: an arrow
    { x: 0.17, y: 0.01, white: 'C', legend: 'below', fill: 'grey', args: ['--white', 'C', '--legend', 'below', '--fill', 'grey'] },
    { x: -0.5, y: 0.25, white: [30, 10, 60], fontScale: 1.5, args: ['--white', '30,10,60', '--font-scale', '1.5'] },
    { x: 0.69, y: 0.305, white: 'E', region: 'ece-r48/red', zoom: 'region', uXy: [0.002, 0.002],
      args: ['--region', 'ece-r48/red', '--zoom', 'region', '--u-xy', '0.002', '0.002'] },
  ];
  const raster = /data:image\/png;base64,[A-Za-z0-9+/=]+/g;
  for (const c of cases) {
    const file = path.join(os.tmpdir(), `calcframe-web-${process.pid}.svg`);
    const drawn = host(['absolute', String(c.x), String(c.y), ...c.args, '--svg', file]);
    assert.ok(drawn.status === 0 || drawn.status === 1, drawn.stderr);
    const svg = fs.readFileSync(file, 'utf8');
    fs.rmSync(file);
    const got = await opened.page.evaluate((c) => calcframe.diagramSvg(c.x, c.y, c), c);
    assert.equal(got.replace(raster, 'RASTER'), svg.replace(raster, 'RASTER'), JSON.stringify(c));
  }
});

test('regions, classification and CCT are the host\'s', async () => {
  const samples = [[0.67, 0.312], [0.67, 0.308], [0.695, 0.304], [0.58, 0.41], [0.40, 0.40], [0.2, 0.55], [0.33, 0.2]];
  for (const [x, y] of samples) {
    for (const region of ['ece-r48/red', 'colreg-1972/white', 'faa-25.1397/white']) {
      const want = JSON.parse(host(['absolute', String(x), String(y), '--json', '--region', region,
        '--classify', region.split('/')[0], '--cct']).stdout);
      const got = await opened.page.evaluate(([x, y, region]) => ({
        c: calcframe.conformance(x, y, region), k: calcframe.classify(x, y, region.split('/')[0]), t: calcframe.cct(x, y),
      }), [x, y, region]);
      const where = `${x}, ${y} ${region}`;
      assert.equal(got.c.inside, want.region.inside, where);
      assert.equal(got.c.marginXy, want.region.marginXy, where);
      assert.equal(got.c.marginUv, want.region.marginUv, where);
      assert.equal(got.c.nearestEdge, want.region.nearestEdge, where);
      assert.equal(got.k, want.classification.region ?? '', where);
      if (want.cct.kelvin === null) {
        assert.ok(Number.isNaN(got.t.kelvin), where);
        assert.equal(got.t.reason, want.cct.reason, where);
      } else {
        assert.equal(got.t.kelvin, want.cct.kelvin, where);
        assert.equal(got.t.duv, want.cct.duv, where);
      }
    }
  }
  const errors = await opened.page.evaluate(() => {
    const tryIt = (f) => { try { f(); return 'no error'; } catch (e) { return e.constructor.name + ': ' + e.message; } };
    return [tryIt(() => calcframe.conformance(0.6, 0.3, 'ece-r48/blue')), tryIt(() => calcframe.classify(0.6, 0.3, 'colreg')),
      calcframe.regions.length, calcframe.regions.every((id) => /^[a-z0-9.-]+\/[a-z-]+$/.test(id))];
  });
  assert.match(errors[0], /^RangeError: unknown region "ece-r48\/blue"/);
  assert.match(errors[1], /^RangeError: unknown set of regions "colreg"/);
  assert.equal(errors[2], 11);
  assert.equal(errors[3], true, 'every region id is SET/REGION, nothing around it');
});
