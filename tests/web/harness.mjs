// What the page tests share: a static server for the built site, a headless Chromium found on
// this machine (never a downloaded one), and handles on the running game through the page.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createInterface } from 'node:readline';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const site = process.env.NL_WEB_SITE || path.join(root, 'build-web/site');

// Serves the site folder as `scripts/web serve` does (web/serve.py: compressed copies, cache
// lifetimes, only files inside it) on a free port of 127.0.0.1. `requests` lists every request
// it answered: { path, status, encoding, bytes }.
export async function serveSite(dir = site) {
  if (!existsSync(path.join(dir, 'index.html'))) throw new Error(`no site in ${dir}: run scripts/web`);
  const child = spawn('python3', [path.join(root, 'web/serve.py'), dir, '--port', '0', '--log'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const requests = [];
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((ok, fail) => {
    child.once('exit', (code) => fail(new Error(`web/serve.py ended (${code})`)));
    lines.on('line', (line) => {
      const m = /^serving (http:\S+)/.exec(line);
      if (m) ok(m[1]);
      else if (line.startsWith('{')) {
        try {
          requests.push(JSON.parse(line));
        } catch {
          requests.push({ unreadable: line });
        }
      }
    });
  });
  return {
    url, requests,
    close: () => new Promise((ok) => { child.once('exit', ok); child.kill(); }),
  };
}

function findChromium() {
  if (process.env.NL_CHROMIUM) return process.env.NL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no Chromium on PATH (install Debian\'s chromium, or set NL_CHROMIUM)');
}

// Headless Chromium with WebGL in software (this machine has no GPU) and without the
// background traffic a closed network refuses.
export async function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      ...extraArgs,
    ],
  });
}

// A phone held sideways, 20:9.
export const phone = { width: 800, height: 360 };

export async function newContext(browser, options = {}) {
  return browser.newContext({ viewport: phone, hasTouch: true, isMobile: true, deviceScaleFactor: 1, ...options });
}

// Opens the page and waits until the game runs (manual frames: until its first frame may be
// stepped; otherwise until the first picture).
export async function openGame(page, base, query = '') {
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  page.gameLog = log;
  await page.goto(base + 'index.html' + query);
  const manual = /frames=manual/.test(query);
  await page.waitForFunction(
    (manual) => window.Module && window.Module.calledRun && (manual ? window.Module._nl_frame() >= 0 : window.Module.nineLives.firstFrameMs !== null),
    manual, { timeout: 30000 });
  return page;
}

export async function step(page, frames) {
  await page.evaluate((n) => window.Module._nl_step(n), frames);
}

export async function dump(page) {
  return JSON.parse(await page.evaluate(() => window.Module.UTF8ToString(window.Module._nl_dump())));
}

export function objects(d) {
  return Object.fromEntries(d.objects.map((o) => [o.path, o]));
}

// The centre of a shown UI control in page pixels, or null.
export async function locate(page, control) {
  return page.evaluate((control) => {
    const M = window.Module;
    const ptr = M.ccall('nl_locate', 'number', ['string'], [control]);
    const at = JSON.parse(M.UTF8ToString(ptr));
    if (!at) return null;
    const r = M.canvas.getBoundingClientRect();
    return { x: r.left + at[0] * r.width, y: r.top + at[1] * r.height };
  }, control);
}

// Touches through the browser's own input pipeline (DevTools' touch emulation): every finger
// held is listed in each event, as a touch screen reports them.
export class Touchscreen {
  constructor(client) {
    this.client = client;
    this.fingers = new Map();  // id -> {x, y}
    this.nextId = 1;
  }
  static async of(page) {
    return new Touchscreen(await page.context().newCDPSession(page));
  }
  points() {
    return [...this.fingers].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
  }
  async down(p) {
    const id = this.nextId++;
    this.fingers.set(id, p);
    await this.client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.points() });
    return id;
  }
  // An end names the finger that leaves; the others stay down.
  async up(id) {
    const p = this.fingers.get(id);
    this.fingers.delete(id);
    await this.client.send('Input.dispatchTouchEvent', {
      type: 'touchEnd', touchPoints: [{ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }],
    });
  }
  async tap(p) {
    await this.up(await this.down(p));
  }
}

// Colours in a screenshot: how many distinct ones (in steps of 16 a channel) and the share of
// pixels that are not black. Counted in the page, which decodes the PNG itself.
export async function pictureStats(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, img.width, img.height).data;
    const seen = new Set();
    let lit = 0;
    for (let i = 0; i < px.length; i += 4) {
      seen.add((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4));
      if (px[i] + px[i + 1] + px[i + 2] > 24) lit++;
    }
    return { colours: seen.size, lit: lit / (px.length / 4), width: img.width, height: img.height };
  }, png.toString('base64'));
}

// The served site and a browser of one test file, there for all its tests: started before
// them, closed after them. Its fields `server` and `browser` are set once the tests begin.
export function servedGame() {
  const game = {};
  before(async () => {
    game.server = await serveSite();
    game.browser = await launch();
  });
  after(async () => {
    await game.browser?.close();
    await game.server?.close();
  });
  return game;
}
