// `panelhost serve` against clients that misbehave: malformed and oversized messages, many
// clients coming and going, a client that never reads, requests from elsewhere. All on
// the loopback, each bounded in count and time. The cockpit is frozen: it updates only
// when a client steps it. The host's own model flies it: what is tried here is the
// server, and thousands of cycles of it step three times faster than with JSBSim.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import WebSocket from 'ws';
import { startServer, SAFETY_NET, modules, panelConfig } from './harness.js';
import { client as clientOf, socketUrl as socketUrlOf, within } from './sockets.js';

let server;

before(async () => { server = await startServer(['--frozen', '--flight', 'small']); });
after(async () => {
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
  assert.match(server.output(), /stopped/);
});

const socketUrl = (port = server.port) => socketUrlOf(port);
const client = (options = {}, port = server.port) => clientOf(port, options);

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

test('a reset whose reload fails is an error to its page; a changed panel brings every page a new layout', async () => {
  const root = mkdtempSync(path.join(tmpdir(), 'cockpit-reset-'));
  const panel = path.join(root, 'panel.cfg'), folder = path.join(root, 'modules');
  // The panel and its background bitmaps.
  for (const file of readdirSync(path.dirname(panelConfig)))
    if (statSync(path.join(path.dirname(panelConfig), file)).isFile()) copyFileSync(path.join(path.dirname(panelConfig), file), path.join(root, file));
  mkdirSync(folder);
  const files = {};
  for (const name of ['mainpanel', 'classicgauges']) {
    const ext = existsSync(path.join(modules, `${name}.gau`)) ? 'gau' : 'so';
    files[name] = path.join(folder, `${name}.${ext}`);
    copyFileSync(path.join(modules, `${name}.${ext}`), files[name]);
  }
  const own = await startServer(['--frozen'], { panel, modulesDir: folder });
  try {
    const asker = client({}, own.port), other = client({}, own.port);
    await Promise.all([asker.ready, other.ready]);
    const layout = asker.messages.find((m) => m.type === 'layout');
    const id = (from, name) => from.gauges.find((g) => g.name === name)?.id;
    const panelText = readFileSync(panel, 'latin1');
    const moduleBytes = readFileSync(files.mainpanel);

    // Each damage: the asker hears why, the other page nothing; the cockpit steps on as it was.
    const damages = [
      ['panel.cfg edited badly', () => writeFileSync(panel, `${panelText}\n[Window03\n`, 'latin1'), /panel\.cfg:\d+/],
      ['a module truncated', () => truncateSync(files.mainpanel, 100), /mainpanel/],
    ];
    for (const [what, damage, named] of damages) {
      damage();
      const heard = asker.next('error');
      asker.ws.send(JSON.stringify({ type: 'reset', to: 'cruise' }));
      assert.match((await heard).message, /the reset failed; the cockpit flies on as it was/, what);
      const told = await asker.step();
      assert.ok(!told.full, what);
      writeFileSync(panel, panelText, 'latin1');
      writeFileSync(files.mainpanel, moduleBytes);
    }
    assert.ok(!other.messages.some((m) => m.type === 'error' || m.type === 'reset'));

    // The compass taken out: every gauge after it moves down one, on every page.
    writeFileSync(panel, panelText.replace(/^gauge00=mainpanel!Kompas.*\r?\n/m, ''), 'latin1');
    const layouts = [asker, other].map((c) => c.next('layout'));
    const fullStates = [asker, other].map((c) => c.next('state', (m) => m.full));
    asker.ws.send(JSON.stringify({ type: 'reset', to: 'cold' }));
    const [fresh] = await Promise.all(layouts);
    await Promise.all(fullStates);
    assert.equal(id(fresh, 'Kompas'), undefined);
    assert.equal(id(fresh, 'Panel_spinace'), id(layout, 'Panel_spinace') - 1);
    // The window button under its new number opens the switch panel.
    await asker.step();
    const button = fresh.gauges[id(fresh, 'Panel_spinace')];
    const area = button.areas.find((a) => a.kind === 'child');
    asker.ws.send(JSON.stringify({ type: 'press', g: button.id, x: area.box[0] + 1, y: area.box[1] + 1 }));
    asker.ws.send(JSON.stringify({ type: 'release' }));
    const opened = await asker.step(2);
    assert.deepEqual(opened.open, [0, 1]);
    // A page that connects now is given the new layout.
    const late = client({}, own.port);
    await late.ready;
    assert.equal(id(late.messages.find((m) => m.type === 'layout'), 'Kompas'), undefined);
    for (const c of [asker, other, late]) c.ws.close();
  } finally {
    const ended = await own.stop();
    assert.equal(ended.code, 0, own.output());
    rmSync(root, { recursive: true, force: true });
  }
});
