// Figures for the page, printed (not judged): the download, the time to the first picture in
// a fresh browser, frames per second in level 1, and the game's own time per frame.
//   node tests/web/measure.mjs [--screenshots DIR]   (DIR: the home and level 1 at 20:9)
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, newContext, openGame, phone, serveSite, site, root } from './harness.mjs';
import { parseRoute, playRoute } from './route.mjs';

const shots = process.argv.includes('--screenshots') ? process.argv[process.argv.indexOf('--screenshots') + 1] : null;
let raw = 0, packed = 0;
for (const f of readdirSync(site)) {
  const data = readFileSync(path.join(site, f));
  raw += data.length;
  packed += gzipSync(data, { level: 9 }).length;
}
console.log(`download: ${(raw / 1048576).toFixed(1)} MiB, ${(packed / 1048576).toFixed(1)} MiB gzip-compressed`);

const server = await serveSite();
const firsts = [];
for (let i = 0; i < 5; i++) {
  // A fresh browser each time: nothing cached, no service worker.
  const browser = await launch();
  const page = await (await newContext(browser)).newPage();
  await openGame(page, server.url, '?scene=Main&offline=no');
  firsts.push(await page.evaluate(() => window.Module.nineLives.firstFrameMs));
  await browser.close();
}
firsts.sort((a, b) => a - b);
console.log(`first picture: median ${Math.round(firsts[2])} ms, ${firsts.map(Math.round).join(' ')} ms`);

// Frames per second in level 1 on a phone-sized page: as the browser paces it (60 Hz), and
// with the pacing off, which shows the room left.
async function levelFps(extraArgs) {
  const browser = await launch(extraArgs);
  const page = await (await newContext(browser)).newPage();
  await openGame(page, server.url, '?scene=1&offline=no');
  await page.waitForTimeout(1000);
  const [f0, t0] = await page.evaluate(() => [window.Module._nl_frame(), performance.now()]);
  await page.waitForTimeout(5000);
  const [f1, t1] = await page.evaluate(() => [window.Module._nl_frame(), performance.now()]);
  await browser.close();
  return ((f1 - f0) / ((t1 - t0) / 1000)).toFixed(1);
}
console.log(`level 1 at ${phone.width}x${phone.height}: ${await levelFps()} frames per second; ` +
  `${await levelFps(['--disable-gpu-vsync', '--disable-frame-rate-limit'])} with the 60 Hz pacing off`);

const browser = await launch();
const context = await newContext(browser, { viewport: { width: 1600, height: 720 } });
let page;
page = await context.newPage();
await openGame(page, server.url, '?scene=1&frames=manual');
const route = parseRoute(readFileSync(path.join(root, 'assets/routes/1.input'), 'utf8'));
await playRoute(page, route, 300);
const ms = await page.evaluate(() => {
  const t = performance.now();
  window.Module._nl_step(120);
  return (performance.now() - t) / 120;
});
console.log(`level 1 at 1600x720: ${ms.toFixed(2)} ms of game and drawing calls per frame (${(16.67 / ms).toFixed(1)}x within a 60 Hz frame)`);
if (shots) {
  await page.screenshot({ path: path.join(shots, 'web-level1.png') });
  const home = await context.newPage();
  await openGame(home, server.url, '?scene=Main');
  await home.waitForTimeout(1500);
  await home.screenshot({ path: path.join(shots, 'web-home.png') });
  console.log(`screenshots in ${shots}`);
}
await browser.close();
await server.close();
