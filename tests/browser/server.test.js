// `panelhost serve` against clients that misbehave: malformed and oversized messages, many
// clients coming and going, a client that never reads, requests from elsewhere. All on
// the loopback, each bounded in count and time. The cockpit is frozen: it updates only
// when a client steps it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startServer, SAFETY_NET } from './harness.js';

let server;

before(async () => { server = await startServer(['--frozen']); });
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
  let cycle = 0;  // the last told
  const closed = new Promise((resolve) => ws.on('close', (code) => resolve(code)));
  const ready = new Promise((resolve, reject) => {
    ws.on('error', reject);
    ws.on('message', (data) => {
      const message = JSON.parse(data.toString());
      messages.push(message);
      if (message.type === 'state') cycle = message.cycle;
      if (messages.some((m) => m.type === 'layout') && messages.some((m) => m.type === 'state' && m.full)) resolve();
    });
  });
  // The next message after now that `holds`.
  const next = (type, holds = () => true) => within(new Promise((resolve) => {
    const look = (data) => {
      const message = JSON.parse(data.toString());
      if (message.type !== type || !holds(message)) return;
      ws.off('message', look);
      resolve(message);
    };
    ws.on('message', look);
  }), SAFETY_NET, `a ${type} message`);
  // Steps the cockpit; resolves with the state message of the cycle reached.
  const step = (cycles = 1) => {
    const reached = cycle + cycles;
    const told = next('state', (m) => m.cycle >= reached);
    ws.send(JSON.stringify({ type: 'step', cycles }));
    return told;
  };
  return { ws, messages, ready, closed, next, step, cycle: () => cycle };
}

// A safety net for a wait that never comes true; the waits themselves are on conditions.
const within = (promise, ms, what) => {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: not within ${ms} ms`)), ms); }),
  ]);
};

test('a malformed message gets an error reply, changes nothing, and the page goes on', async () => {
  const page = client();
  await page.ready;
  page.ws.send(JSON.stringify({ type: 'watch', tokens: [364, 557] }));
  const watching = page.next('watch');
  await page.step();
  await watching;
  const malformed = [
    'not json', '[]', '{"type":"press","g":0}', '{"type":"press","g":1e99,"x":0,"y":0}',
    '{"type":"reset","to":"somewhere"}', '{"type":"time","hours":"noon"}', 'x'.repeat(5000),
    Buffer.from([0xff, 0x00, 0x7f]), '{"type":"step","cycles":0}', '{"type":"step","cycles":100000}',
  ];
  for (const message of malformed) {
    const reply = page.next('error');
    page.ws.send(message);
    assert.match((await reply).message, /\w/);
  }
  // Still served: the watch goes on, and nothing switched the battery on.
  const watched = page.next('watch');
  await page.step();
  assert.equal((await watched).values['364'], 0);
  assert.equal(page.ws.readyState, WebSocket.OPEN);

  // A message far beyond any the page sends ends that socket only.
  page.ws.send('y'.repeat(200000));
  assert.equal(await within(page.closed, SAFETY_NET, 'closing an oversized sender'), 1009);
  const other = client();
  await within(other.ready, SAFETY_NET, 'a new page after that');
  other.ws.close();
});

test('fifty clients connect and drop, some abruptly; the server serves on', async () => {
  const clients = Array.from({ length: 50 }, () => client());
  await within(Promise.all(clients.map((c) => c.ready)), SAFETY_NET, 'fifty layouts');
  clients.forEach((c, i) => (i % 2 ? c.ws.terminate() : c.ws.close()));
  await within(Promise.all(clients.map((c) => c.closed)), SAFETY_NET, 'fifty closes');
  const page = client();
  await within(page.ready, SAFETY_NET, 'a page after the fifty');
  page.ws.send(JSON.stringify({ type: 'watch', tokens: [557] }));
  const watching = page.next('watch');
  await page.step();
  await watching;
  page.ws.close();
  assert.ok(server.alive());
});

test('a client that never reads is dropped, and the others get every update', async () => {
  // The time of day, new every update, and more of the flight: each watch message carries
  // all sixteen.
  const tokens = [557, 5, 61, 65, 69, 70, 74, 78, 80, 83, 84, 136, 146, 152, 390, 753];
  const page = client();
  await page.ready;
  page.ws.send(JSON.stringify({ type: 'reset', to: 'cruise' }));  // flying: every update changes much
  const stuck = client();
  await stuck.ready;
  // Both watch the same tokens, so that what the page takes the stuck client is sent too.
  for (const c of [page, stuck]) c.ws.send(JSON.stringify({ type: 'watch', tokens }));
  await page.step();
  stuck.ws._socket.pause();  // reads nothing more, answers no ping

  // The server lets a client go once a mebibyte waits for it; more than that waits in the
  // sockets' buffers on the way. Steps of 100 cycles, each taken before the next, until
  // four mebibytes went out. Each update's watch message follows its state message: from
  // the state of cycle `from` to that of `end`, the page takes one for every cycle between.
  const from = page.cycle() + 1;
  let end = Infinity, counting = false, bytes = 0, watches = 0;
  page.ws.on('message', (data) => {
    const message = JSON.parse(data.toString());
    if (message.type === 'state') counting = message.cycle >= from && message.cycle < end;
    if (!counting) return;
    bytes += data.length;
    if (message.type === 'watch') ++watches;
  });
  await page.step();
  let cycles = 0;
  while (bytes < 4 << 20) {
    const told = await page.step(100);
    cycles += 100;
    assert.equal(told.cycle, from + cycles);
    assert.ok(cycles <= 20000, `only ${bytes} bytes went out in ${cycles} update cycles`);
  }
  end = from + cycles + 1;
  await page.step();
  assert.equal(watches, cycles + 1, 'the page missed updates');
  assert.equal(page.ws.readyState, WebSocket.OPEN);
  stuck.ws._socket.resume();
  await within(stuck.closed, SAFETY_NET, 'the stuck client dropped');
  page.ws.close();
});

test('only this machine\'s own names and the page\'s own origin are answered', async () => {
  const base = `http://127.0.0.1:${server.port}`;
  const get = (path, init) => fetch(base + path, init);
  assert.equal((await get('/')).status, 200);
  assert.equal((await get('/bitmap/mainpanel/4096/keyed.png')).headers.get('content-type'), 'image/png');
  // Lit as asked, each channel's share from 0 to 256: lit, it is another picture.
  const bytes = async (path) => Buffer.from(await (await get(path)).arrayBuffer());
  assert.notDeepEqual(await bytes('/bitmap/mainpanel/4096/keyed.png?light=28,30,44'),
    await bytes('/bitmap/mainpanel/4096/keyed.png'));
  for (const path of ['/../../etc/passwd', '/bitmap/mainpanel/x/keyed.png', '/bitmap/mainpanel/4096/raw.png',
                      '/bitmap/mainpanel/4096/keyed.png?light=257,0,0', '/bitmap/mainpanel/4096/keyed.png?light=1,2',
                      '/bitmap/mainpanel/4096/keyed.png?light=1,2,3,4', '/bitmap/mainpanel/4096/keyed.png?dark',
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
