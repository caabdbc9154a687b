// The saved game in the browser's storage: one tab plays at a time and no progress is lost
// when the game moves from one tab to another; whatever the stored copy holds, the page starts
// and keeps what it cannot use.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Touchscreen, dump, locate, newContext, openGame, servedGame, step } from './harness.mjs';
import { playRoute, readRoute } from './route.mjs';

const game = servedGame();

const level1 = readRoute(1);

// A new player's first steps: home (the first run's defaults), then level 1 won.
async function winLevel1(page) {
  await openGame(page, game.server.url, '?scene=Main&frames=manual');
  await step(page, 3);
  await openGame(page, game.server.url, '?scene=1&frames=manual');
  await playRoute(page, level1);
  const d = await dump(page);
  assert.ok(d.store.Level1Score > 0, `level 1 not won: ${d.log.slice(-5).join(' | ')}`);
  await saved(page);
  return d.store;
}

// Waits until every commit so far is in the browser's storage.
async function saved(page) {
  await page.waitForFunction(() => {
    const s = window.Module.nineLivesStorage;
    return !s.busy && !s.again;
  });
}

// In level 2's pause menu, the music is muted: a change to the save made by a tap.
async function muteMusic(page) {
  const touch = await Touchscreen.of(page);
  await step(page, 5);
  await touch.tap(await locate(page, 'HUD/ControllerBar/PauseButton'));
  await step(page, 3);
  const mute = await locate(page, 'HUD/Pause Menu/MuteMusicButton');
  assert.ok(mute, 'the pause menu shows its music button');
  await touch.tap(mute);
  await step(page, 3);
  assert.equal((await dump(page)).store.MusicMuted, -1);
}

const note = (page) => page.textContent('#note');
const started = (page) => page.evaluate(() => !!(window.Module && window.Module.calledRun));

async function waitForNote(page, text) {
  await page.waitForFunction((text) => document.getElementById('note').textContent === text, text, { timeout: 15000 });
}

test('two tabs: the second offers to take over; the game moves with all its progress, both ways', async () => {
  const context = await newContext(game.browser);
  const first = await context.newPage();
  const won = await winLevel1(first);

  // The second tab waits with its notice and does not start the game.
  const second = await context.newPage();
  await second.goto(game.server.url + 'index.html?scene=2&frames=manual');
  await waitForNote(second, 'Nine Lives is open in another tab');
  assert.equal(await second.isVisible('#here'), true, 'the take-over button is shown');
  await second.waitForTimeout(500);
  assert.equal(await started(second), false);

  // Taken over: the first tab saves, stops and says so; the second plays on from its progress.
  await second.click('#here');
  await waitForNote(first, 'Nine Lives is now open in another tab');
  await second.waitForFunction(() => window.Module && window.Module.calledRun && window.Module._nl_frame() >= 0);
  const stoppedAt = await first.evaluate(() => window.Module._nl_frame());
  await step(first, 10);
  assert.equal(await first.evaluate(() => window.Module._nl_frame()), stoppedAt, 'the first tab runs no more frames');
  await step(second, 3);
  let d = await dump(second);
  assert.equal(d.store.Level1Score, won.Level1Score);
  assert.equal(d.store.World1PlayerLevel, 2);
  assert.equal(d.store.Coins, won.Coins);

  // Progress in the second tab, then the first takes the game back: it finds that progress.
  await muteMusic(second);
  await saved(second);
  await first.click('#here');
  await waitForNote(second, 'Nine Lives is now open in another tab');
  await first.waitForFunction(() => window.Module && window.Module.calledRun && window.Module._nl_frame() >= 0);
  await step(first, 3);
  d = await dump(first);
  assert.equal(d.store.MusicMuted, -1);
  assert.equal(d.store.Level1Score, won.Level1Score);
  assert.equal(d.store.Coins, won.Coins);
  await context.close();
});

test('a tab waiting behind another starts by itself once that one is closed', async () => {
  const context = await newContext(game.browser);
  const first = await context.newPage();
  const won = await winLevel1(first);
  const second = await context.newPage();
  await second.goto(game.server.url + 'index.html?scene=Main&frames=manual');
  await waitForNote(second, 'Nine Lives is open in another tab');
  await first.close();
  await second.waitForFunction(() => window.Module && window.Module.calledRun && window.Module._nl_frame() >= 0, null, { timeout: 15000 });
  await step(second, 3);
  assert.equal((await dump(second)).store.Level1Score, won.Level1Score);
  assert.equal(await second.isVisible('#here'), false);
  await context.close();
});

test('a tab that cannot be asked (frozen in the background) has the game taken from it and stops', async () => {
  const context = await newContext(game.browser);
  const first = await context.newPage();
  // This tab hears no other tab.
  await first.addInitScript(() => { delete window.BroadcastChannel; });
  const won = await winLevel1(first);
  const second = await context.newPage();
  await second.goto(game.server.url + 'index.html?scene=Main&frames=manual');
  await waitForNote(second, 'Nine Lives is open in another tab');
  await second.click('#here');
  await second.waitForFunction(() => window.Module && window.Module.calledRun && window.Module._nl_frame() >= 0, null, { timeout: 15000 });
  await waitForNote(first, 'Nine Lives is now open in another tab');
  assert.equal(await first.evaluate(() => window.Module.nineLivesStorage.superseded), true);
  const stoppedAt = await first.evaluate(() => window.Module._nl_frame());
  await step(first, 10);
  assert.equal(await first.evaluate(() => window.Module._nl_frame()), stoppedAt, 'the first tab runs no more frames');
  await step(second, 3);
  assert.equal((await dump(second)).store.Level1Score, won.Level1Score);
  await context.close();
});

test('without Web Locks, a tab whose save another tab has read since never writes over it', async () => {
  const context = await newContext(game.browser);
  await context.addInitScript(() => { Object.defineProperty(navigator, 'locks', { value: undefined }); });
  const first = await context.newPage();
  // Home first, for the first run's mute settings; then a level.
  await openGame(first, game.server.url, '?scene=Main&frames=manual&offline=no');
  await step(first, 3);
  await openGame(first, game.server.url, '?scene=2&frames=manual&offline=no');
  await step(first, 3);
  await saved(first);
  const second = await context.newPage();
  await openGame(second, game.server.url, '?scene=Main&frames=manual&offline=no');
  await step(second, 3);
  await saved(second);
  const stamp = await second.evaluate(() => window.Module.nineLivesStorage.stamp);

  // The older tab's change is refused: it stops and says so, and the stored copy stays the
  // second tab's.
  await muteMusic(first);
  await waitForNote(first, 'Nine Lives is now open in another tab');
  assert.ok(first.gameLog.some((l) => /opened in another tab since this one read it/.test(l)), first.gameLog.join('\n'));
  const stored = await second.evaluate(() => new Promise((ok) => {
    indexedDB.open('ninelives').onsuccess = (e) => {
      e.target.result.transaction('meta').objectStore('meta').get('owner').onsuccess = (g) => ok(g.target.result.stamp);
    };
  }));
  assert.equal(stored, stamp);
  // And the second tab saves on.
  await openGame(second, game.server.url, '?scene=Main&frames=manual&offline=no');
  await step(second, 3);
  assert.notEqual((await dump(second)).store.MusicMuted, -1);
  await context.close();
});

// ------------------------------------------------------------ what the stored copy may hold
let realSave;  // the bytes of a save with level 1 won, and its values
test('a save to damage: level 1 won', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  const store = await winLevel1(page);
  const bytes = await page.evaluate(() => new Promise((ok) => {
    indexedDB.open('ninelives').onsuccess = (e) => {
      e.target.result.transaction('files').objectStore('files').get('save.db').onsuccess = (g) => ok(Array.from(g.target.result.bytes));
    };
  }));
  realSave = { bytes, store };
  await context.close();
});

// Puts records into the page origin's IndexedDB before the game's page opens.
//   seed: [{ db, version, store, key, value }], value as built in the page (`save` is the real
//   save's bytes as a Uint8Array).
async function seeded(seed) {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  await page.goto(game.server.url + 'manifest.webmanifest');
  await page.evaluate(async ({ seed, bytes }) => {
    const save = new Uint8Array(bytes);
    for (const s of seed) {
      await new Promise((ok, fail) => {
        const req = indexedDB.open(s.db, s.version);
        req.onupgradeneeded = () => { if (!req.result.objectStoreNames.contains(s.store)) req.result.createObjectStore(s.store); };
        req.onsuccess = () => {
          const tx = req.result.transaction(s.store, 'readwrite');
          // eslint-disable-next-line no-new-func
          tx.objectStore(s.store).put(new Function('save', 'return ' + s.value)(save), s.key);
          tx.oncomplete = () => { req.result.close(); ok(); };
          tx.onerror = () => fail(tx.error);
        };
        req.onerror = () => fail(req.error);
      });
    }
  }, { seed, bytes: realSave.bytes });
  await openGame(page, game.server.url, '?scene=Main&frames=manual&offline=no');
  await step(page, 3);
  await saved(page);
  return { context, page };
}

// Every record of one store of a database, as [key, value] (bytes as arrays).
async function records(page, db, store) {
  return page.evaluate(({ db, store }) => new Promise((ok) => {
    indexedDB.open(db).onsuccess = (e) => {
      const d = e.target.result;
      if (!d.objectStoreNames.contains(store)) return ok(null);
      const out = [];
      d.transaction(store).objectStore(store).openCursor().onsuccess = (c) => {
        const cursor = c.target.result;
        if (!cursor) return ok(out);
        const plain = (v) => (v instanceof Uint8Array ? Array.from(v) : v && typeof v === 'object' ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, plain(x)])) : v);
        out.push([cursor.key, plain(cursor.value)]);
        cursor.continue();
      };
    };
  }), { db, store });
}

const ours = (key, value) => ({ db: 'ninelives', store: 'files', key, value });
const garbage = 'new Uint8Array(4096).map((_, i) => (i * 7919 + 13) & 255)';
const cases = [
  { name: 'the save as this page writes it', seed: [ours('save.db', '({ bytes: save })')], kept: true },
  { name: 'bare bytes', seed: [ours('save.db', 'save.buffer')], kept: true },
  { name: 'the earlier mirror of the whole file system', kept: true, legacy: true,
    seed: [{ db: '/save', version: 21, store: 'FILE_DATA', key: '/save/ninelives/save.db', value: '({ timestamp: new Date(), mode: 33188, contents: save })' }] },
  { name: 'text where the file should be', seed: [ours('save.db', '"lots"')], kept: false, aside: 1 },
  { name: 'a name that leads out of the save folder beside the save', kept: true, aside: 1,
    seed: [ours('save.db', '({ bytes: save })'), ours('../../etc/passwd', '({ bytes: save })')] },
  { name: 'bytes that are no save', seed: [ours('save.db', `({ bytes: ${garbage} })`)], kept: false, movedAside: true },
  { name: 'a database of this name that another program made', kept: false, foreign: true,
    seed: [{ db: 'ninelives', version: 3, store: 'other', key: 'k', value: '"theirs"' }] },
];
for (const c of cases) {
  test(`a stored copy holding ${c.name}: the page starts and keeps what it cannot use`, async () => {
    assert.ok(realSave, 'the save to damage was made');
    const { context, page } = await seeded(c.seed);
    const d = await dump(page);
    const where = `${c.name}: ${page.gameLog.join(' | ')}`;
    assert.equal(d.scene, 'Main', where);
    if (c.kept) {
      assert.equal(d.store.Level1Score, realSave.store.Level1Score, where);
      assert.equal(d.store.Coins, realSave.store.Coins, where);
    } else {
      assert.equal(d.store.Level1Score, undefined, where);
      assert.equal(d.store.World1PlayerLevel, 1, where);
    }
    const aside = await records(page, 'ninelives', 'aside');
    assert.equal(aside.length, c.aside || 0, where);
    if (c.aside) assert.ok(page.gameLog.some((l) => /is not a file of the game/.test(l)), where);
    const files = Object.fromEntries(await records(page, 'ninelives', 'files'));
    assert.ok(files['save.db'], where);
    for (const name of Object.keys(files)) assert.match(name, /^save\.db/, where);
    if (c.movedAside) {
      // The store found no save in it and moved it aside; that file is kept in the browser too.
      const bytes = await page.evaluate((g) => Array.from(new Function('return ' + g)()), garbage);
      assert.deepEqual(files['save.db.corrupt-1']?.bytes, bytes, where);
    }
    if (c.legacy) assert.equal((await records(page, '/save', 'FILE_DATA')).length, 1, 'the earlier copy is left as it was');
    if (c.foreign) assert.deepEqual(await records(page, 'ninelives', 'other'), [['k', 'theirs']]);
    // And the next start finds what this one saved.
    await openGame(page, game.server.url, '?scene=Main&frames=manual&offline=no');
    await step(page, 1);
    assert.equal((await dump(page)).store.Level1Score, d.store.Level1Score, where);
    await context.close();
  });
}
