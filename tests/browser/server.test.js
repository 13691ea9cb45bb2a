// `panelhost serve` against clients that misbehave: malformed and oversized messages, many
// clients coming and going, a client that never reads, requests from elsewhere. All on
// the loopback, each bounded in count and time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startServer } from './harness.js';

let server;

before(async () => { server = await startServer(); });
after(async () => {
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
  assert.match(server.output(), /stopped/);
});

const socketUrl = () => `ws://127.0.0.1:${server.port}/socket`;

// A client that keeps every message it gets, parsed; resolves once the layout and the
// first full state are in.
function client(options = {}) {
  const ws = new WebSocket(socketUrl(), options);
  const messages = [];
  const closed = new Promise((resolve) => ws.on('close', (code) => resolve(code)));
  const ready = new Promise((resolve, reject) => {
    ws.on('error', reject);
    ws.on('message', (data) => {
      messages.push(JSON.parse(data.toString()));
      if (messages.some((m) => m.type === 'layout') && messages.some((m) => m.type === 'state' && m.full)) resolve();
    });
  });
  const next = (type, timeout = 5000) => new Promise((resolve, reject) => {
    const seen = messages.length;
    const timer = setTimeout(() => reject(new Error(`no ${type} message within ${timeout} ms`)), timeout);
    const look = () => {
      const found = messages.slice(seen).find((m) => m.type === type);
      if (!found) return;
      clearTimeout(timer);
      ws.off('message', look);
      resolve(found);
    };
    ws.on('message', look);
  });
  return { ws, messages, ready, closed, next };
}

const within = (promise, ms, what) => Promise.race([
  promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`${what}: not within ${ms} ms`)), ms))]);

test('a malformed message gets an error reply, changes nothing, and the page goes on', async () => {
  const page = client();
  await page.ready;
  page.ws.send(JSON.stringify({ type: 'watch', tokens: [364, 557] }));
  await page.next('watch');
  const malformed = [
    'not json', '[]', '{"type":"press","g":0}', '{"type":"press","g":1e99,"x":0,"y":0}',
    '{"type":"reset","to":"somewhere"}', '{"type":"time","hours":"noon"}', 'x'.repeat(5000),
    Buffer.from([0xff, 0x00, 0x7f]),
  ];
  for (const message of malformed) {
    const reply = page.next('error');
    page.ws.send(message);
    assert.match((await reply).message, /\w/);
  }
  // Still served: the watch goes on, and nothing switched the battery on.
  const watched = await page.next('watch');
  assert.equal(watched.values['364'], 0);
  assert.equal(page.ws.readyState, WebSocket.OPEN);

  // A message far beyond any the page sends ends that socket only.
  page.ws.send('y'.repeat(200000));
  assert.equal(await within(page.closed, 5000, 'closing an oversized sender'), 1009);
  const other = client();
  await within(other.ready, 5000, 'a new page after that');
  other.ws.close();
});

test('fifty clients connect and drop, some abruptly; the server serves on', async () => {
  const clients = Array.from({ length: 50 }, () => client());
  await within(Promise.all(clients.map((c) => c.ready)), 30000, 'fifty layouts');
  clients.forEach((c, i) => (i % 2 ? c.ws.terminate() : c.ws.close()));
  await within(Promise.all(clients.map((c) => c.closed)), 10000, 'fifty closes');
  const page = client();
  await within(page.ready, 5000, 'a page after the fifty');
  page.ws.send(JSON.stringify({ type: 'watch', tokens: [557] }));
  await page.next('watch');
  page.ws.close();
  assert.ok(server.alive());
});

test('a client that never reads is dropped, and the others are not kept waiting', async () => {
  const stuck = client();
  await stuck.ready;
  stuck.ws._socket.pause();  // reads nothing more, answers no ping
  const page = client();
  await page.ready;
  page.ws.send(JSON.stringify({ type: 'watch', tokens: [557] }));  // the time of day: new every update
  let last = Date.now(), longestGap = 0, updates = 0;
  page.ws.on('message', (data) => {
    if (JSON.parse(data.toString()).type !== 'watch') return;
    const now = Date.now();
    longestGap = Math.max(longestGap, now - last);
    last = now;
    ++updates;
  });
  await new Promise((resolve) => setTimeout(resolve, 13000));
  stuck.ws._socket.resume();
  await within(stuck.closed, 3000, 'the stuck client dropped');
  assert.ok(updates > 13 * 12, `only ${updates} updates in 13 s`);
  assert.ok(longestGap < 1000, `the page waited ${longestGap} ms for an update`);
  page.ws.close();
});

test('only this machine\'s own names and the page\'s own origin are answered', async () => {
  const base = `http://127.0.0.1:${server.port}`;
  const get = (path, init) => fetch(base + path, init);
  assert.equal((await get('/')).status, 200);
  assert.equal((await get('/bitmap/mainpanel/4096/keyed.png')).headers.get('content-type'), 'image/png');
  for (const path of ['/../../etc/passwd', '/bitmap/mainpanel/x/keyed.png', '/bitmap/mainpanel/4096/raw.png',
                      '/bitmap/../4096/plain.png', '/picture/99.png', '/cockpit.js/../index.html'])
    assert.equal((await get(path)).status, 404, path);
  assert.equal((await get('/', { method: 'POST', body: 'x' })).status, 405);

  // A browser page from elsewhere, or a name that some site points at this machine.
  const refused = (options) => new Promise((resolve) => {
    const ws = new WebSocket(socketUrl(), options);
    ws.on('unexpected-response', (_, response) => resolve(response.statusCode));
    ws.on('open', () => { ws.close(); resolve('opened'); });
    ws.on('error', () => resolve('error'));
  });
  assert.equal(await refused({ origin: 'http://evil.example' }), 403);
  assert.equal(await refused({ headers: { host: `evil.example:${server.port}` } }), 403);
  assert.equal(await refused({ origin: `http://127.0.0.1:${server.port}` }), 'opened');
});
