// A run sent to a friend as a link: won in one browser, shared from the result panel (shared,
// copied or shown, as the browser allows), and opened in another browser that has never seen
// the game, where it is raced to the same score. A damaged link is refused and saves nothing.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Touchscreen, dump, locate, newContext, objects, openGame, servedGame, step } from './harness.mjs';
import { playRoute, readRoute } from './route.mjs';

const game = servedGame();

const level1 = readRoute(1);
const text = (d, p) => objects(d)[p]?.components.Text.text;
const panel = 'HUD/LevelOverScreen/';

// The ways a browser may hand the link on, each made the only one it has.
const ways = [
  {
    name: 'the Web Share API',
    setUp: () => {
      window.nlShared = null;
      navigator.share = (data) => { window.nlShared = data.url; return Promise.resolve(); };
    },
    said: 'Link shared',
    link: (page) => page.evaluate(() => window.nlShared),
  },
  {
    name: 'a share the player cancels',
    setUp: () => {
      navigator.share = () => Promise.reject(new DOMException('cancelled', 'AbortError'));
    },
    said: 'Not shared',
    link: null,
  },
  {
    name: 'the clipboard',
    setUp: () => {
      delete navigator.share;
      window.nlCopied = null;
      Object.defineProperty(navigator, 'clipboard', {
        configurable: true,
        value: { writeText: (t) => { window.nlCopied = t; return Promise.resolve(); } },
      });
    },
    said: 'Link copied',
    link: (page) => page.evaluate(() => window.nlCopied),
  },
  {
    name: 'neither: the link shown',
    setUp: () => {
      delete navigator.share;
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });
    },
    said: 'The link is shown above',
    link: async (page) => {
      assert.equal(await page.isVisible('#link'), true);
      return page.inputValue('#linkText');
    },
  },
];

test('a run won in one browser, shared as a link, is raced in another to the same score', async () => {
  const mine = await newContext(game.browser);
  const page = await mine.newPage();
  await openGame(page, game.server.url, '?scene=Main&frames=manual');
  await step(page, 3);
  await openGame(page, game.server.url, '?scene=1&frames=manual');
  await playRoute(page, level1);
  let d = await dump(page);
  const code = d.store.Level1Ghost;
  assert.ok(code, `level 1 won and its best run kept: ${d.log.slice(-5).join(' | ')}`);
  const score = Math.trunc(objects(d).HUD.components.ScoreTracker.score);

  const touch = await Touchscreen.of(page);
  const links = [];
  for (const way of ways) {
    await page.evaluate(way.setUp);
    const button = await locate(page, panel + 'ShareButton');
    assert.ok(button, 'the result panel offers to share the run');
    await touch.tap(button);
    await step(page, 2);
    // The page tells its answer when the browser's promise settles: a frame or two later.
    await page.waitForTimeout(50);
    await step(page, 2);
    d = await dump(page);
    assert.equal(text(d, panel + 'ShareNote'), way.said, way.name);
    if (way.link) links.push(await way.link(page));
  }
  const base = new URL('index.html', game.server.url).href;
  for (const link of links) assert.equal(link, base + '#run=' + code);
  await mine.close();

  // A friend who never played: the link opens level 1 at once with the run as the ghost...
  const theirs = await newContext(game.browser);
  const friend = await theirs.newPage();
  await friend.goto(links[0]);
  await friend.waitForFunction(() => window.Module && window.Module.calledRun && window.Module._nl_frame() >= 0 &&
    JSON.parse(window.Module.UTF8ToString(window.Module._nl_dump())).scene === '1', null, { timeout: 30000 });
  d = await dump(friend);
  assert.equal(objects(d).HUD.components.GhostRace.friendRun, true);
  assert.equal(d.store.Level1Ghost, undefined, 'a friend\'s run is not kept as theirs');
  // ...and raced, played as it was played, it ends level 1 with the friend's score.
  await openGame(friend, game.server.url, '?scene=1&frames=manual#run=' + code);
  await playRoute(friend, level1);
  d = await dump(friend);
  assert.equal(Math.trunc(objects(d).HUD.components.ScoreTracker.score), score);
  assert.equal(text(d, panel + 'BestText'), `Friend's run equalled (${score})`);
  await theirs.close();
});

test('without a kept run the result panel offers no Share run: level 3 lost', async () => {
  const context = await newContext(game.browser);
  const page = await context.newPage();
  await openGame(page, game.server.url, '?scene=Main&frames=manual');
  await step(page, 3);
  await openGame(page, game.server.url, '?scene=3&frames=manual');
  await step(page, 3);
  // The cat only ever runs right, into the level's first hazard, life after life.
  const touch = await Touchscreen.of(page);
  const hint = 'HintSystem/Window/CloseButton';
  await touch.down(await locate(page, 'TouchControls/Controls/RightButton'));
  let d;
  for (let i = 0; i < 30; ++i) {
    await step(page, 300);
    const close = await locate(page, hint);
    if (close) await touch.tap(close);
    d = await dump(page);
    if (objects(d).GameManager.components.GameManager.isLevelOver) break;
  }
  await step(page, 120);
  d = await dump(page);
  const o = objects(d);
  const where = d.log.slice(-5).join(' | ');
  assert.equal(o.GameManager.components.GameManager.isLevelOver, true, where);
  assert.equal(o['HUD/LevelOverScreen'].active, true, 'the result panel is up');
  assert.equal(d.store.Level3Ghost, undefined, 'no run of level 3 kept');
  assert.equal(o[panel + 'ShareButton'], undefined, 'no Share run on the panel');
  assert.equal(await locate(page, panel + 'ShareButton'), null);
  await context.close();
});

test('a damaged link says the run cannot be read and leaves the save as it was', async () => {
  const start = async (hash) => {
    const context = await newContext(game.browser);
    const page = await openGame(await context.newPage(), game.server.url, '?frames=manual' + hash);
    await step(page, 3);
    const d = await dump(page);
    const writes = await page.evaluate(() => window.Module.nineLivesStorage.writes);
    await context.close();
    return { d, writes };
  };
  const plain = await start('');
  const damaged = ['#run=AAAA%%', '#run=' + 'A'.repeat(20000), '#run=', '#run=Zm9v', '#run=<b>x</b>'];
  for (const hash of damaged) {
    const { d, writes } = await start(hash);
    const where = `${hash.slice(0, 24)}: ${d.log.slice(-3).join(' | ')}`;
    assert.equal(objects(d)['StartUp'].components.RunLink.said, "This run can't be read", where);
    assert.equal(text(d, 'Splash/RunNote'), "This run can't be read", where);
    assert.equal(objects(d)['Splash/RunNote'].active, true, where);
    assert.deepEqual(d.store, plain.d.store, where);
    assert.equal(writes, plain.writes, where);
  }
});
