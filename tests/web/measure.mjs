// Figures for the page, printed (not judged), in one run:
//   - the site's size, as files and as sent compressed;
//   - a new player's first visit through a paced phone network (10 Mbit/s with a 40 ms round
//     trip, and 4 Mbit/s with 80 ms; the service worker's requests paced too): the bytes sent
//     before the first picture, the time to it, and the bytes of the whole visit once the
//     service worker has kept everything;
//   - a repeat visit without a network;
//   - level 1's frames per second on a 20:9 phone at three device pixels to the CSS pixel, and
//     the game's own time per frame.
//   node tests/web/measure.mjs [--screenshots DIR]   (DIR: the home and level 1 at 20:9)
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { launch, newContext, openGame, serveSite, site } from './harness.mjs';
import { pacingProxy } from './pacing.mjs';
import { playRoute, readRoute } from './route.mjs';

const shots = process.argv.includes('--screenshots') ? process.argv[process.argv.indexOf('--screenshots') + 1] : null;
const mib = (n) => `${(n / 1048576).toFixed(2)} MiB`;

let raw = 0, br = 0, largest = ['', 0];
for (const f of readdirSync(site)) {
  if (/\.(br|gz)$/.test(f)) continue;
  const size = statSync(path.join(site, f)).size;
  let sent = size;
  try { sent = statSync(path.join(site, f + '.br')).size; } catch {}
  raw += size;
  br += sent;
  if (sent > largest[1]) largest = [f, sent];
}
console.log(`site: ${mib(raw)} in files, ${mib(br)} sent with Brotli; largest as sent: ${largest[0]} ${mib(largest[1])}`);

const server = await serveSite();

// A new player's first visit through the paced link.
async function firstVisit(mbit, rttMs) {
  const proxy = await pacingProxy(server.url, { mbit, rttMs });
  const browser = await launch();
  const context = await newContext(browser);
  const page = await context.newPage();
  await page.goto(proxy.url + 'index.html', { timeout: 120000 });
  await page.waitForFunction(() => window.Module && window.Module.nineLives.firstFrameMs !== null, null, { timeout: 120000, polling: 20 });
  const pictureAt = performance.now();
  const firstMs = await page.evaluate(() => window.Module.nineLives.firstFrameMs);
  const before = proxy.bytes(pictureAt);
  // The service worker keeps everything; then the visit is over.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120000 });
  await page.waitForFunction(() => window.Module.nineLives.packsArrived(), null, { timeout: 120000 });
  await page.waitForTimeout(1000);
  const total = proxy.bytes();
  const requests = {};
  for (const s of proxy.sent) if (s.bytes === 0) requests[s.path] = (requests[s.path] || 0) + 1;
  const twice = Object.entries(requests).filter(([, n]) => n > 1).map(([p]) => p);

  // The same player again, offline.
  await context.setOffline(true);
  await page.goto(proxy.url + 'index.html');
  await page.waitForFunction(() => window.Module && window.Module.nineLives.firstFrameMs !== null, null, { timeout: 60000, polling: 20 });
  const offlineMs = await page.evaluate(() => window.Module.nineLives.firstFrameMs);
  await browser.close();
  await proxy.close();
  return { firstMs, before, total, twice, offlineMs, files: Object.keys(requests).length };
}

for (const [mbit, rtt] of [[10, 40], [4, 80]]) {
  const v = await firstVisit(mbit, rtt);
  console.log(`first visit at ${mbit} Mbit/s, ${rtt} ms: first picture after ${(v.firstMs / 1000).toFixed(2)} s, ` +
    `${mib(v.before)} sent before it; the whole visit ${mib(v.total)} in ${v.files} files` +
    (v.twice.length ? ` (fetched twice: ${v.twice.join(' ')})` : ', each fetched once') +
    `; a repeat visit offline: first picture after ${(v.offlineMs / 1000).toFixed(2)} s`);
}

// Frames per second in level 1 on a 20:9 phone at DPR 3: as the browser paces it (60 Hz),
// and with the pacing off, which shows the room left.
async function levelFps(extraArgs) {
  const browser = await launch(extraArgs);
  const page = await (await newContext(browser, { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 })).newPage();
  await openGame(page, server.url, '?scene=1&offline=no');
  await page.waitForTimeout(1000);
  const [f0, t0] = await page.evaluate(() => [window.Module._nl_frame(), performance.now()]);
  await page.waitForTimeout(5000);
  const [f1, t1, w, h] = await page.evaluate(() => [window.Module._nl_frame(), performance.now(), window.Module.canvas.width, window.Module.canvas.height]);
  await browser.close();
  return { fps: ((f1 - f0) / ((t1 - t0) / 1000)).toFixed(1), canvas: `${w}x${h}` };
}
const paced = await levelFps();
const free = await levelFps(['--disable-gpu-vsync', '--disable-frame-rate-limit']);
console.log(`level 1 at 844x390, DPR 3 (canvas ${paced.canvas}): ${paced.fps} frames per second; ${free.fps} with the 60 Hz pacing off`);

const browser = await launch();
const context = await newContext(browser, { viewport: { width: 1600, height: 720 } });
const page = await context.newPage();
await openGame(page, server.url, '?scene=1&frames=manual');
const route = readRoute(1);
await playRoute(page, route, 300);
const ms = await page.evaluate(() => {
  const t = performance.now();
  window.Module._nl_step(120);
  return (performance.now() - t) / 120;
});
console.log(`level 1 at 1600x720: ${ms.toFixed(2)} ms of game and drawing calls per frame (${(16.67 / ms).toFixed(1)}x within a 60 Hz frame)`);
if (shots) {
  await page.screenshot({ path: path.join(shots, 'web-level1.png') });
  // (One tab plays at a time: the level's tab is closed before the home opens.)
  await page.close();
  const home = await context.newPage();
  await openGame(home, server.url, '?scene=Main');
  await home.waitForTimeout(1500);
  await home.screenshot({ path: path.join(shots, 'web-home.png') });
  console.log(`screenshots in ${shots}`);
}
await browser.close();
await server.close();
