// The game's page in a real headless Chromium: it loads and draws, level 1's winning route
// played as touches on the on-screen buttons wins it, the progress outlives a reload, and a
// hidden tab pauses the level.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  Touchscreen, dump, launch, locate, newContext, objects, openGame, pictureStats, root,
  serveSite, step,
} from './harness.mjs';

let server, browser;
before(async () => {
  server = await serveSite();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The keys of a route and the on-screen buttons that do the same.
const buttonOfKey = {
  D: 'RightButton', Right: 'RightButton', A: 'LeftButton', Left: 'LeftButton',
  Space: 'JumpButton', W: 'JumpButton', Up: 'JumpButton', S: 'SpecialButton', Down: 'SpecialButton',
};
const controls = 'TouchControls/Controls/';

function parseRoute(text) {
  return text.split('\n').map((l) => l.replace(/#.*/, '').trim()).filter(Boolean).map((l) => {
    const [frame, kind, ...rest] = l.split(/\s+/);
    return { frame: Number(frame), kind, rest };
  });
}

// Plays a route through the page: keys become fingers held on their buttons, taps become taps
// on the named control, each put between the same two frames the headless app puts them.
async function playRoute(page, route) {
  const touch = await Touchscreen.of(page);
  const held = new Map();  // key -> finger
  let frame = 0;
  for (const e of route) {
    assert.ok(e.frame >= frame, `route frames run forwards (${e.frame})`);
    await step(page, e.frame - frame);
    frame = e.frame;
    const where = `frame ${e.frame}: ${e.kind} ${e.rest.join(' ')}`;
    if (e.kind === 'app') break;  // app quit: the end of the route
    if (e.kind === 'tap') {
      const at = await locate(page, e.rest[0]);
      assert.ok(at, `${where}: no shown control`);
      await touch.tap(at);
    } else if (e.kind === 'key') {
      const [dir, key] = e.rest;
      const button = buttonOfKey[key];
      assert.ok(button, `${where}: no button for this key`);
      if (dir === 'down') {
        const at = await locate(page, controls + button);
        assert.ok(at, `${where}: ${button} is not shown`);
        held.set(key, await touch.down(at));
      } else {
        await touch.up(held.get(key));
        held.delete(key);
      }
    } else {
      assert.fail(`${where}: a route for the page holds keys and taps only`);
    }
  }
  for (const finger of held.values()) await touch.up(finger);
  return frame;
}

test('the page loads and draws the home', async () => {
  const context = await newContext(browser);
  const page = await context.newPage();
  await openGame(page, server.url, '?scene=Main');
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
  await context.close();
});

test('level 1 won by touches on the on-screen buttons; the progress outlives a reload', async () => {
  const context = await newContext(browser);
  const page = await context.newPage();
  // As a player reaches the level: home once (the first run's defaults), then the level.
  await openGame(page, server.url, '?scene=Main&frames=manual');
  await step(page, 3);
  let d = await dump(page);
  assert.equal(d.store.World1PlayerLevel, 1);
  assert.equal(d.store.Level1Score, undefined);

  await openGame(page, server.url, '?scene=1&frames=manual');
  const route = parseRoute(readFileSync(path.join(root, 'assets/routes/1.input'), 'utf8'));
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
  await openGame(page, server.url, '?scene=Main&frames=manual');
  await step(page, 3);
  d = await dump(page);
  assert.equal(d.store.Level1Score, Math.trunc(score));
  assert.equal(d.store.World1PlayerLevel, 2);
  assert.equal(d.store.Coins, coins);
  await page.close();
  const again = await openGame(await context.newPage(), server.url, '?scene=Main&frames=manual');
  await step(again, 1);
  assert.equal((await dump(again)).store.Level1Score, Math.trunc(score));
  await context.close();
});

// The browser reports a hidden tab by its visibility; the page then gets no frames at all.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('a hidden tab pauses the level, and it stays paused when the tab comes back', async () => {
  const context = await newContext(browser);
  const page = await context.newPage();
  await openGame(page, server.url, '?scene=1');
  await page.waitForFunction(() => window.Module._nl_frame() > 20);
  let o = objects(await dump(page));
  assert.equal(o['HUD/Pause Menu']?.active ?? false, false);
  await setHidden(page, true);
  const d = await dump(page);
  o = objects(d);
  assert.equal(d.timeScale, 0);
  assert.equal(o.GameManager.components.GameManager.isPaused, true);
  await setHidden(page, false);
  const before = await page.evaluate(() => window.Module._nl_frame());
  await page.waitForFunction((f) => window.Module._nl_frame() > f + 10, before);
  const back = await dump(page);
  assert.equal(back.timeScale, 0, 'the level waits for the player in its pause menu');
  assert.equal(objects(back).GameManager.components.GameManager.isPaused, true);
  await context.close();
});
