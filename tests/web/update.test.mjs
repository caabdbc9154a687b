// A new version of the site replaces the one a player keeps offline cleanly: it installs beside
// the old one while a page of the old one is open (which goes on with its own files), takes
// over once none is, and the old copy is dropped.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { launch, newContext, openGame, serveSite, site } from './harness.mjs';

let browser, dir;
before(async () => {
  browser = await launch();
  dir = mkdtempSync(path.join(tmpdir(), 'nl-site-'));
});
after(async () => {
  await browser?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// The built site as a second version: the same files under a new version, as any rebuild
// with a change makes it.
function nextVersion(to) {
  cpSync(site, to, { recursive: true });
  const old = /"version": "(\w+)"/.exec(readFileSync(path.join(site, 'index.html'), 'utf8'))[1];
  const next = old.split('').reverse().join('') === old ? old + 'x' : old.split('').reverse().join('');
  for (const f of ['index.html', 'sw.js']) {
    const text = readFileSync(path.join(to, f), 'utf8').replaceAll(old, next);
    writeFileSync(path.join(to, f), text);
    writeFileSync(path.join(to, f + '.br'), brotliCompressSync(text));
    writeFileSync(path.join(to, f + '.gz'), gzipSync(text));
  }
  return { old, next };
}

const pageVersion = (page) => page.evaluate(() => /"version": "(\w+)"/.exec(document.documentElement.innerHTML)[1]);
const kept = (page) => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('ninelives-')).sort());

test('a new version installs beside the open old one and takes over once it is closed', async () => {
  const { old, next } = nextVersion(path.join(dir, 'next'));
  const current = path.join(dir, 'current');
  symlinkSync(site, current);
  const server = await serveSite(current);
  const context = await newContext(browser);
  const first = await context.newPage();
  // As a player comes: index.html, which the browser's HTTP cache now holds too.
  await openGame(first, server.url, '');
  await first.evaluate(() => navigator.serviceWorker.ready);
  await first.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await first.waitForFunction(() => window.Module.nineLives.packsArrived());
  assert.deepEqual(await kept(first), [`ninelives-${old}`]);

  // The server now has the new version: it installs and waits.
  unlinkSync(current);
  symlinkSync(path.join(dir, 'next'), current);
  await first.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await first.waitForFunction(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return r.waiting !== null;
  }, null, { timeout: 30000 });
  assert.deepEqual(await kept(first), [`ninelives-${next}`, `ninelives-${old}`].sort());
  // The open page, reloaded, is still the old version with all its files.
  await openGame(first, server.url, '?scene=Main');
  assert.equal(await pageVersion(first), old);

  // No page of the old version open: the new one takes over, and the old copy goes.
  await first.close();
  await new Promise((ok) => setTimeout(ok, 1000));
  const second = await context.newPage();
  await openGame(second, server.url, '');
  assert.equal(await pageVersion(second), next);
  await second.waitForFunction(async () => (await caches.keys()).filter((k) => k.startsWith('ninelives-')).length === 1);
  assert.deepEqual(await kept(second), [`ninelives-${next}`]);
  // And it starts offline as the new version.
  await context.setOffline(true);
  await openGame(second, server.url, '?scene=1');
  assert.equal(await pageVersion(second), next);
  await context.close();
  await server.close();
});
