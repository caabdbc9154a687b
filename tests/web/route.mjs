// A route (assets/routes/N.input) played through the page: keys become fingers held on the
// on-screen buttons that do the same, taps become taps on the named control, each put between
// the same two frames the headless app puts it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { Touchscreen, locate, root, step } from './harness.mjs';

const buttonOfKey = {
  D: 'RightButton', Right: 'RightButton', A: 'LeftButton', Left: 'LeftButton',
  Space: 'JumpButton', W: 'JumpButton', Up: 'JumpButton', S: 'SpecialButton', Down: 'SpecialButton',
};
const controls = 'TouchControls/Controls/';

export function parseRoute(text) {
  return text.split('\n').map((l) => l.replace(/#.*/, '').trim()).filter(Boolean).map((l) => {
    const [frame, kind, ...rest] = l.split(/\s+/);
    return { frame: Number(frame), kind, rest };
  });
}

// The winning route of level N, as committed beside the levels.
export function readRoute(n) {
  return parseRoute(readFileSync(path.join(root, `assets/routes/${n}.input`), 'utf8'));
}

// Plays the route's events before frame `until` (all of them by default) on a page opened with
// frames=manual; returns the frame it stopped at. Fingers still held stay down.
export async function playRoute(page, route, until = Infinity) {
  const touch = await Touchscreen.of(page);
  const held = new Map();  // key -> finger
  let frame = 0;
  for (const e of route) {
    if (e.frame >= until) break;
    assert.ok(e.frame >= frame, `route frames run forwards (${e.frame})`);
    await step(page, e.frame - frame);
    frame = e.frame;
    const where = `frame ${e.frame}: ${e.kind} ${e.rest.join(' ')}`;
    if (e.kind === 'app') return frame;  // app quit: the end of the route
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
  if (until !== Infinity) {
    await step(page, until - frame);
    frame = until;
  }
  return frame;
}
