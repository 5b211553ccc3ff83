// Every script of the page compiles (an early error in one would otherwise show as a page that never
// gets ready), before any browser starts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

const pageDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../page');

test('the page\'s scripts compile', () => {
  const scripts = fs.readdirSync(pageDir).filter((f) => f.endsWith('.js'));
  assert.ok(scripts.includes('page.js'));
  for (const name of scripts) {
    assert.doesNotThrow(() => new vm.Script(fs.readFileSync(path.join(pageDir, name), 'utf8'), { filename: name }), name);
  }
});
