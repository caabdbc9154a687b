// The game's page in a real headless Chromium: it loads and draws, level 1's winning route
// played as touches on the on-screen buttons wins it, the progress outlives a reload, and a
// hidden tab pauses the level.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  Touchscreen, dump, locate, newContext, objects, openGame, pictureStats, servedGame, step,
} from './harness.mjs';
import { playRoute, readRoute } from './route.mjs';

const game = servedGame();

test('the page loads and draws the home', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  await openGame(page, game.server.url, '?scene=Main');
  const first = await page.evaluate(() => window.Module.nineLives.firstFrameMs);
  // Let it run a moment, then look at what is on the screen.
  await page.waitForFunction(() => window.Module._nl_frame() > 30);
  const d = await dump(page);
  assert.equal(d.scene, 'Main');
  const picture = await pictureStats(page, await page.screenshot());
  assert.equal(picture.width, 800);
  // A drawn house, not a black or a single-coloured canvas.
  assert.ok(picture.lit > 0.5, `lit share ${picture.lit}`);
  assert.ok(picture.colours > 100, `${picture.colours} colours`);
  const loading = await page.evaluate(() => getComputedStyle(document.getElementById('cover')).opacity);
  assert.equal(loading, '0', 'the loading cover is gone');
  console.log(`first picture after ${Math.round(first)} ms`);

  // Sound plays once the player has touched the page. (Headless Chromium lets sound start
  // without a touch, so the wait before it is not seen here.)
  const touch = await Touchscreen.of(page);
  await touch.tap({ x: 400, y: 40 });
  await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running');
  await context.close();
});

test('a normal start writes nothing to the console; the game\'s log stays with the page', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  // A returning player: the statistics catch up with the time away as the game starts.
  await openGame(page, game.server.url, '?scene=Main');
  await page.waitForFunction(() => window.Module._nl_frame() > 30);
  await openGame(page, game.server.url, '?scene=Main');
  await page.waitForFunction(() => window.Module._nl_frame() > 30);
  const kept = await page.evaluate(() => window.Module.nineLives.log.length);
  assert.ok(kept > 0, 'the game logged something');
  // (The browser's own notes on what the sound library uses are the browser's.)
  assert.deepEqual(page.gameLog.filter((l) => !/^The \w+ is deprecated/.test(l)), []);
  // A developer asks for it.
  await openGame(page, game.server.url, '?scene=Main&log=console');
  await page.waitForFunction(() => window.Module._nl_frame() > 30);
  assert.ok(page.gameLog.length > 0);
  await context.close();
});

test('once kept by its service worker, the game starts without a network and is installable', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  await openGame(page, game.server.url, '?scene=Main');
  // Installed (every file kept) and in charge of the page.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await context.setOffline(true);
  await openGame(page, game.server.url, '?scene=1');
  assert.equal((await dump(page)).scene, '1');
  const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
  assert.equal(manifest.display, 'fullscreen');
  // And the browser would add it to a home screen (but that a test's browser keeps no
  // profile, which never installs anything).
  const client = await context.newCDPSession(page);
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
  await context.close();
});

test('a first visit downloads each file once, compressed, and keeps them all for offline play', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  const from = game.server.requests.length;
  // As a new player comes: the start-up screen, then the home once its sound is in.
  await openGame(page, game.server.url, '');
  await page.waitForFunction(() => JSON.parse(window.Module.UTF8ToString(window.Module._nl_dump())).scene === 'Main', null, { timeout: 20000 });
  await page.waitForFunction(() => window.Module.nineLives.packsArrived(), null, { timeout: 20000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  // What the service worker keeps, and every request the visit made.
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith('ninelives-')));
    return (await cache.keys()).map((r) => new URL(r.url).pathname);
  });
  await page.waitForTimeout(500);
  const seen = game.server.requests.slice(from);
  const counts = {};
  for (const r of seen) counts[r.path] = (counts[r.path] || 0) + 1;
  const twice = Object.entries(counts).filter(([, n]) => n > 1);
  assert.deepEqual(twice, [], JSON.stringify(seen));
  for (const big of ['.js', '.wasm', '.data']) {
    const r = seen.find((q) => q.path.endsWith(big) && /ninelives-/.test(q.path));
    assert.ok(r && r.status === 200 && r.encoding, `${big} sent compressed: ${JSON.stringify(r)}`);
  }
  for (const name of ['/index.html', '/manifest.webmanifest']) assert.ok(kept.includes(name), `${name} kept: ${kept}`);
  for (const file of [/^\/icon-192-\w+\.png$/, /\.js$/, /\.wasm$/, /\.data$/]) assert.ok(kept.some((k) => file.test(k)), `${file} kept: ${kept}`);
  await context.close();
});

test('a world whose levels and music have not arrived yet: its level waits behind a progress bar, then plays', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  // World 2's pack (its levels and its music) is held back on its way until the test lets it go.
  let release;
  const held = new Promise((ok) => { release = ok; });
  await page.route(/\/world2-\w+\.pack$/, async (route) => { await held; await route.continue(); });
  await openGame(page, game.server.url, '?scene=Main&frames=manual&offline=no');
  await step(page, 3);
  await page.evaluate(() => window.Module.ccall('nl_load', null, ['string'], ['46']));
  await step(page, 5);
  let d = await dump(page);
  assert.equal(d.scene, 'Main', 'the level waits for its pack');
  assert.equal(await page.evaluate(() => document.getElementById('cover').classList.contains('gone')), false, 'the progress is shown');
  assert.equal(await page.isVisible('#bar'), true);
  release();
  await page.waitForFunction(() => document.getElementById('cover').classList.contains('gone'), null, { timeout: 20000 });
  await step(page, 5);
  d = await dump(page);
  assert.equal(d.scene, '46');
  // Its scene and its music came in the pack, and the page's mixer decodes the Ogg music.
  assert.ok(!d.log.some((l) => /cannot be (played|decoded|loaded)|is not a clip name|decodes no Ogg/.test(l)), d.log.join('\n'));
  await context.close();
});

test('a world\'s pack that cannot be fetched says so; a tap tries again and the level plays', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  let refuse = true;
  await page.route(/\/world2-\w+\.pack$/, (route) => (refuse ? route.abort() : route.continue()));
  await openGame(page, game.server.url, '?scene=Main&frames=manual&offline=no');
  await step(page, 3);
  await page.evaluate(() => window.Module.ccall('nl_load', null, ['string'], ['46']));
  await step(page, 3);
  await page.waitForFunction(() => /could not be loaded/.test(document.getElementById('note').textContent), null, { timeout: 10000 });
  assert.equal((await dump(page)).scene, 'Main', 'the level waits');
  refuse = false;
  await page.click('#cover');
  await page.waitForFunction(() => document.getElementById('cover').classList.contains('gone'), null, { timeout: 20000 });
  await step(page, 5);
  assert.equal((await dump(page)).scene, '46');
  await context.close();
});

test('level 1 won by touches on the on-screen buttons; the progress outlives a reload', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  // As a player reaches the level: home once (the first run's defaults), then the level.
  await openGame(page, game.server.url, '?scene=Main&frames=manual');
  await step(page, 3);
  let d = await dump(page);
  assert.equal(d.store.World1PlayerLevel, 1);
  assert.equal(d.store.Level1Score, undefined);

  await openGame(page, game.server.url, '?scene=1&frames=manual');
  const route = readRoute(1);
  const end = await playRoute(page, route);
  d = await dump(page);
  const o = objects(d);
  const where = `after frame ${end}: ${d.log.slice(-5).join(' | ')}`;
  assert.equal(o.GameManager.components.GameManager.isLevelComplete, true, where);
  assert.equal(o['HUD/LevelOverScreen/LevelCompleteScreen'].active, true, where);
  const score = o.HUD.components.ScoreTracker.score;
  assert.ok(score > 0, where);
  assert.equal(d.store.Level1Score, Math.trunc(score));
  assert.equal(d.store.World1PlayerLevel, 2);
  const coins = d.store.Coins;
  assert.ok(coins > 0);
  // The saved state has gone to the browser's storage with the frame's commit.
  await page.waitForFunction(() => !window.Module.nineLivesStorage.busy && window.Module.nineLivesStorage.writes > 0);

  // A reload, and a new tab after this one is closed, find the same progress.
  await openGame(page, game.server.url, '?scene=Main&frames=manual');
  await step(page, 3);
  d = await dump(page);
  assert.equal(d.store.Level1Score, Math.trunc(score));
  assert.equal(d.store.World1PlayerLevel, 2);
  assert.equal(d.store.Coins, coins);
  await page.close();
  const again = await openGame(await context.newPage(), game.server.url, '?scene=Main&frames=manual');
  await step(again, 1);
  assert.equal((await dump(again)).store.Level1Score, Math.trunc(score));
  await context.close();
});

// The browser reports a hidden tab by its visibility. Headless Chromium keeps every tab
// visible (switching tabs, minimising), so the page is told it is hidden the way the browser
// tells it: document.hidden and a visibilitychange event.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('a hidden tab pauses the level and saves; it stays paused when the tab comes back', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  // Level 2: no tutorial window holds it at the start.
  await openGame(page, game.server.url, '?scene=2');
  await page.waitForFunction(() => window.Module._nl_frame() > 20);
  let d = await dump(page);
  assert.equal(d.timeScale, 1);
  assert.equal(objects(d).GameManager.components.GameManager.isPaused, false);
  // The level saved its statistics as it started, stamped to the whole second; saved again in
  // that same second they would change nothing and write nothing. So the tab is hidden once
  // that second has passed, and counted from a storage with nothing on its way.
  await page.waitForTimeout(1100);
  const writes = await page.waitForFunction(() => {
    const storage = window.Module.nineLivesStorage;
    return storage.busy ? null : { writes: storage.writes };
  }).then(async (h) => (await h.jsonValue()).writes);

  await setHidden(page, true);
  d = await dump(page);
  assert.equal(d.timeScale, 0);
  assert.equal(objects(d).GameManager.components.GameManager.isPaused, true);
  // The statistics saved on the way out reach the browser's storage.
  await page.waitForFunction((w) => window.Module.nineLivesStorage.writes > w, writes);
  // No game frames while hidden.
  const hiddenAt = await page.evaluate(() => window.Module._nl_frame());
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.Module._nl_frame()), hiddenAt);

  await setHidden(page, false);
  await page.waitForFunction((f) => window.Module._nl_frame() > f + 10, hiddenAt);
  const back = await dump(page);
  assert.equal(back.timeScale, 0, 'the level waits for the player in its pause menu');
  assert.equal(objects(back).GameManager.components.GameManager.isPaused, true);
  await context.close();
});

// The sound as it leaves the page: a meter between the game's sound and the speakers.
function meterSound() {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode && !this.context.nlMeter) {
      const meter = this.context.createAnalyser();
      meter.fftSize = 2048;
      connect.call(this, meter);
      this.context.nlMeter = meter;
    }
    return connect.call(this, target, ...rest);
  };
}
// The loudest sample of the last moment, whether the sound runs on, and the game's frame.
async function listen(page) {
  return page.evaluate(async () => {
    const c = window.Module.SDL2.audioContext;
    const t0 = c.currentTime, f0 = window.Module._nl_frame();
    await new Promise((ok) => setTimeout(ok, 400));
    const a = new Float32Array(c.nlMeter.fftSize);
    c.nlMeter.getFloatTimeDomainData(a);
    return { state: c.state, advancing: c.currentTime > t0, peak: a.reduce((m, x) => Math.max(m, Math.abs(x)), 0),
             frames: window.Module._nl_frame() - f0 };
  });
}

// Out of sight, the game is silent and holds still, at home as in a level; back in sight it
// plays on, its sound with it.
for (const way of [
  { name: 'a hidden tab', away: (page) => setHidden(page, true), back: (page) => setHidden(page, false) },
  { name: 'the note to turn the phone', away: (page) => page.setViewportSize({ width: 360, height: 780 }),
    back: (page) => page.setViewportSize({ width: 800, height: 360 }) },
]) {
  test(`${way.name} silences the home and holds it; shown again, it plays on`, async () => {
    const context = await newContext(game.browser);
    await context.addInitScript(meterSound);
    const page = await context.newPage();
    await openGame(page, game.server.url, '?scene=Main&offline=no');
    await (await Touchscreen.of(page)).tap({ x: 400, y: 40 });
    await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running');
    const playing = await listen(page);
    assert.ok(playing.advancing && playing.peak > 0.001 && playing.frames > 0, JSON.stringify(playing));

    await way.away(page);
    await page.waitForTimeout(100);
    const away = await listen(page);
    assert.equal(away.state, 'suspended', JSON.stringify(away));
    assert.equal(away.advancing, false, JSON.stringify(away));
    assert.equal(away.frames, 0, JSON.stringify(away));
    // A touch meanwhile (on the note) starts nothing.
    await (await Touchscreen.of(page)).tap({ x: 180, y: 200 });
    assert.equal((await listen(page)).state, 'suspended');

    await way.back(page);
    await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running');
    const again = await listen(page);
    assert.ok(again.advancing && again.peak > 0.001 && again.frames > 0, JSON.stringify(again));
    await context.close();
  });
}

test('the canvas fills the page on any screen shape, following turns and resizes', async () => {
  const context = await newContext(game.browser, { deviceScaleFactor: 2 });
  const page = await context.newPage();
  await openGame(page, game.server.url, '?scene=Main');
  const shapes = [{ width: 800, height: 360 }, { width: 360, height: 780 }, { width: 1024, height: 768 }, { width: 915, height: 412 }];
  for (const shape of shapes) {
    await page.setViewportSize(shape);
    const seen = await page.waitForFunction(({ width, height }) => {
      const c = window.Module.canvas;
      const r = c.getBoundingClientRect();
      // The whole page, drawn at the screen's own pixels.
      return r.width === width && r.height === height && c.width === width * 2 && c.height === height * 2 && [c.width, c.height];
    }, shape).then((h) => h.jsonValue());
    const picture = await pictureStats(page, await page.screenshot());
    assert.ok(picture.lit > 0.3, `${shape.width}x${shape.height}: lit share ${picture.lit}`);
    assert.deepEqual(seen, [shape.width * 2, shape.height * 2]);
    // Held upright, a phone shows the note to turn it and the game is paused behind it.
    const upright = shape.height > shape.width;
    const note = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    assert.equal(note, upright ? 'flex' : 'none', `${shape.width}x${shape.height}`);
  }
  await context.close();
});

test('at three device pixels to the CSS pixel the game draws two, and a tap lands where it did', async () => {
  const context = await newContext(game.browser, { deviceScaleFactor: 3, viewport: { width: 844, height: 390 } });
  const page = await context.newPage();
  await openGame(page, game.server.url, '?scene=2&frames=manual');
  await step(page, 3);
  const size = await page.evaluate(() => [window.Module.canvas.width, window.Module.canvas.height]);
  assert.deepEqual(size, [844 * 2, 390 * 2]);
  await (await Touchscreen.of(page)).tap(await locate(page, 'HUD/ControllerBar/PauseButton'));
  await step(page, 3);
  assert.equal(objects(await dump(page))['HUD/Pause Menu'].active, true, 'the pause button was hit');
  await context.close();
});

test('frames that come slow lower the resolution a step at a time, fast ones raise it back; a tap still lands', async () => {
  const context = await newContext(game.browser, { deviceScaleFactor: 3, viewport: { width: 844, height: 390 } });
  const page = await context.newPage();
  await openGame(page, game.server.url, '?scene=2&offline=no');
  const canvas = () => page.evaluate(() => [window.Module.nineLives.resolution(), window.Module.canvas.width, window.Module.canvas.height]);
  // The rule is fed frame times of the test's own (this machine's pace, slow or fast, counts
  // for nothing); each frame is `ms` after the one before. What it chose after each batch.
  await page.evaluate(() => { window.Module.nineLives.resolutionByHand = true; window.nlClock = 1e6; });
  const frames = (ms, n) => page.evaluate(([ms, n]) => {
    const game = window.Module.nineLives;
    const seen = [];
    for (let i = 0; i < n; ++i) {
      window.nlClock += ms;
      game.resolutionFrame(window.nlClock);
      if (seen.at(-1) !== game.resolution()) seen.push(game.resolution());
    }
    return seen;
  }, [ms, n]);
  const drawsAt = async (ratio) => {
    await page.waitForFunction((w) => window.Module.canvas.width === w, 844 * ratio, { timeout: 5000 });
    assert.deepEqual(await canvas(), [ratio, 844 * ratio, 390 * ratio]);
  };
  assert.deepEqual(await frames(16, 120), [2], 'smooth frames at two');
  // One long frame (a load, a collection) changes nothing.
  assert.deepEqual(await frames(150, 1), [2], 'one slow frame');
  assert.deepEqual(await frames(16, 60), [2]);
  await drawsAt(2);
  // Slow for good: a step at a time down to one device pixel to the CSS pixel.
  assert.deepEqual(await frames(35, 60), [2, 1.5], 'a quarter second of slow frames: one step down');
  await drawsAt(1.5);
  assert.deepEqual(await frames(35, 60), [1.5, 1], 'slow still: the next step');
  await drawsAt(1);
  assert.deepEqual(await frames(35, 120), [1], 'no step below one');
  // The game still fills the page, and a tap lands on what it was aimed at.
  assert.ok((await pictureStats(page, await page.screenshot())).lit > 0.3);
  await (await Touchscreen.of(page)).tap(await locate(page, 'HUD/ControllerBar/PauseButton'));
  await page.waitForFunction(() => JSON.parse(window.Module.UTF8ToString(window.Module._nl_dump())).objects
    .some((o) => o.path === 'HUD/Pause Menu' && o.active), null, { timeout: 5000 });
  // Fast again: a step up after two seconds of smooth frames, then the next.
  assert.deepEqual(await frames(16, 100), [1], 'not before two seconds');
  assert.deepEqual(await frames(16, 300), [1, 1.5, 2], 'back up a step at a time');
  await drawsAt(2);
  await context.close();
});

// The page reads the device's safe-area insets and the touch buttons keep clear of them. A
// desktop browser reports none; a phone with its notch on the left is played by a page style
// that gives the inset as such a phone's browser does.
test('the touch buttons keep clear of the notch the browser reports', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  await openGame(page, game.server.url, '?scene=1&frames=manual');
  await step(page, 3);
  const button = 'TouchControls/Controls/LeftButton';
  const before = await locate(page, button);
  await page.addStyleTag({ content: '#safe { padding-left: 30px !important; }' });
  await step(page, 3);
  const notched = await locate(page, button);
  assert.ok(before && notched, 'the left button is shown');
  assert.ok(Math.abs(notched.x - before.x - 30) < 1, `from ${before.x} to ${notched.x}`);
  assert.equal(notched.y, before.y);
  await context.close();
});

test('a scene that is not there says so on the page', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  await page.goto(game.server.url + 'index.html?scene=999');
  await page.waitForFunction(() => /cannot start/.test(document.getElementById('note').textContent));
  assert.match(await page.textContent('#note'), /999/);
  await context.close();
});

test('without the browser storage (blocked, private window) the game plays on and says so', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  await page.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { configurable: true, get: () => undefined });
  });
  await openGame(page, game.server.url, '?scene=Main&offline=no');
  await page.waitForFunction(() => window.Module._nl_frame() > 10);
  const d = await dump(page);
  assert.equal(d.scene, 'Main');
  assert.equal(d.store.World1PlayerLevel, 1);
  assert.ok(page.gameLog.some((l) => /no IndexedDB: progress lasts until the page is closed/.test(l)), page.gameLog.join('\n'));
  await context.close();
});

test('on a desktop the keyboard plays', async () => {
  const context = await game.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await openGame(page, game.server.url, '?scene=2&frames=manual');
  await step(page, 5);
  const start = objects(await dump(page)).Player.position[0];
  await page.keyboard.down('KeyD');
  await step(page, 60);
  await page.keyboard.up('KeyD');
  await step(page, 2);
  const moved = objects(await dump(page)).Player.position[0] - start;
  assert.ok(moved > 1, `the cat ran ${moved} to the right`);
  await context.close();
});
