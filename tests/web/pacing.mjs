// A phone's network on this machine: an HTTP proxy in front of the site's server that gives
// every request a round trip and sends every byte through one shared link of a given rate.
// The page, its service worker and the browser all reach the site through it, so nothing
// escapes the pacing. It counts what it sent, with the time it was sent.
import { createServer, request as forward } from 'node:http';

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

export async function pacingProxy(upstream, { mbit, rttMs }) {
  const bytesPerMs = (mbit * 1e6) / 8 / 1000;
  const target = new URL(upstream);
  let linkFree = 0;  // when the shared link has sent what it was given so far
  const sent = [];   // { at, bytes, path }
  // The link passes `n` bytes after those before them; resolves once they are through.
  async function pass(n) {
    const now = performance.now();
    linkFree = Math.max(now, linkFree) + n / bytesPerMs;
    await sleep(linkFree - now);
  }
  const server = createServer((req, res) => {
    (async () => {
      // The request travels to the server and the first answer back: one round trip.
      await sleep(rttMs);
      const up = forward({ host: target.hostname, port: target.port, path: req.url, method: req.method, headers: req.headers });
      up.on('error', () => res.destroy());
      up.on('response', async (r) => {
        res.writeHead(r.statusCode, r.headers);
        r.pause();
        const chunks = [];
        r.on('data', (c) => chunks.push(c));
        await new Promise((ok) => r.on('end', ok).resume());
        const body = Buffer.concat(chunks);
        for (let at = 0; at < body.length; at += 16384) {
          const piece = body.subarray(at, at + 16384);
          await pass(piece.length);
          res.write(piece);
          sent.push({ at: performance.now(), bytes: piece.length, path: req.url });
        }
        sent.push({ at: performance.now(), bytes: 0, path: req.url });
        res.end();
      });
      req.pipe(up);
    })().catch(() => res.destroy());
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    // Bytes sent up to a moment (performance.now() of this process), or all of them.
    bytes: (until = Infinity) => sent.filter((s) => s.at <= until).reduce((n, s) => n + s.bytes, 0),
    close: () => new Promise((ok) => { server.closeAllConnections?.(); server.close(ok); }),
  };
}
