// `panelhost serve` against clients that misbehave: malformed and oversized messages, many
// clients coming and going, a client that never reads, requests from elsewhere. All on
// the loopback, each bounded in count and time. The cockpit is frozen: it updates only
// when a client steps it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync,
} from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import WebSocket from 'ws';
import { startServer, SAFETY_NET, modules, panelConfig, panelhost } from './harness.js';

let server;

before(async () => { server = await startServer(['--frozen']); });
after(async () => {
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
  assert.match(server.output(), /stopped/);
});

const socketUrl = (port = server.port) => `ws://127.0.0.1:${port}/socket`;

// A client that keeps every message it gets, parsed; resolves once the layout and the
// first full state are in.
function client(options = {}, port = server.port) {
  const ws = new WebSocket(socketUrl(port), options);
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

// On the clock: a page watching the time of day gets a message every update cycle. While
// others attack, it must keep getting them: no gap between two of a second (a period is
// 1/18 s), and the cycles it is told follow one another.
test('a reset storm, a /picture flood and 128 idle sockets: a page beside them keeps its updates', async () => {
  const live = await startServer([]);
  try {
    const page = client({}, live.port);
    await page.ready;
    page.ws.send(JSON.stringify({ type: 'watch', tokens: [557] }));
    await page.next('watch');
    // The updates the page got while `attack` ran: how many, and the longest gap between two.
    const during = async (attack) => {
      let last = performance.now(), gap = 0, count = 0;
      const look = (data) => {
        if (JSON.parse(data.toString()).type !== 'watch') return;
        const now = performance.now();
        gap = Math.max(gap, now - last);
        last = now;
        ++count;
      };
      page.ws.on('message', look);
      await attack();
      await page.next('watch');
      await page.next('watch');
      page.ws.off('message', look);
      return { gap, count };
    };

    // Twenty resets to cruise at once: one is flown, beside the cockpit as it is, the rest refused.
    const storm = await during(async () => {
      const flown = page.next('reset');
      const refusals = [];
      const counting = (data) => { const m = JSON.parse(data.toString()); if (m.type === 'error') refusals.push(m.message); };
      page.ws.on('message', counting);
      for (let i = 0; i < 20; ++i) page.ws.send(JSON.stringify({ type: 'reset', to: 'cruise' }));
      assert.equal((await flown).to, 'cruise');
      page.ws.off('message', counting);
      assert.equal(refusals.length, 19);
      for (const r of refusals) assert.match(r, /a reset is under way|resets a minute/);
    });
    assert.ok(storm.gap < 1000, `a gap of ${storm.gap} ms between two updates during a reset to cruise`);

    // Pictures are drawn for tests only, on a frozen cockpit: four clients asking again and
    // again get a refusal at once, and the page goes on.
    const flood = await during(async () => {
      const asker = async () => {
        for (let i = 0; i < 25; ++i) {
          const response = await fetch(`http://127.0.0.1:${live.port}/picture/0.png`);
          assert.equal(response.status, 403);
          await response.arrayBuffer();
        }
      };
      await Promise.all([asker(), asker(), asker(), asker()]);
    });
    assert.ok(flood.gap < 1000, `a gap of ${flood.gap} ms between two updates during a /picture flood`);

    // 128 connections that send nothing (some half a request): a new page still gets in, and
    // they are closed soon after.
    const idle = await during(async () => {
      const sockets = await Promise.all(Array.from({ length: 128 }, (_, i) => new Promise((resolve) => {
        const socket = net.connect(live.port, '127.0.0.1', () => {
          if (i % 2) socket.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n');
          resolve(socket);
        });
        socket.on('error', () => {});
      })));
      const closed = sockets.map((socket) => new Promise((resolve) => socket.on('close', resolve)));
      const newcomer = client({}, live.port);
      await within(newcomer.ready, SAFETY_NET, 'a page beside 128 idle sockets');
      newcomer.ws.close();
      await within(Promise.all(closed), SAFETY_NET, 'the idle sockets closed');
    });
    assert.ok(idle.gap < 1000, `a gap of ${idle.gap} ms between two updates beside 128 idle sockets`);
    page.ws.close();
  } finally {
    const ended = await live.stop();
    assert.equal(ended.code, 0, live.output());
  }
});

// UndefinedBehaviorSanitizer checks a virtual call by looking at memory through a pipe, and
// takes the failure to make one for a broken object: the sanitized host cannot run out of
// descriptors and live. This runs against the build without sanitizers (the 32-bit suite).
const sanitized = readFileSync(panelhost).includes('__ubsan_handle');

test('out of file descriptors, the server says so once, waits, and takes connections again after',
     { skip: sanitized && 'the sanitized host cannot run out of descriptors' }, async () => {
  // Pages hold their sockets: sixty of them run a server limited to 40 descriptors out.
  const limited = await startServer(['--frozen'], { prefix: ['prlimit', '--nofile=40:40', '--'] });
  try {
    const pages = Array.from({ length: 60 }, () => {
      const ws = new WebSocket(socketUrl(limited.port));
      ws.on('error', () => {});  // refused or cut off, as the server runs out
      return ws;
    });
    await within(new Promise((resolve) => {
      const look = () => { if (/cannot accept a connection/.test(limited.output())) resolve(); else setTimeout(look, 50); };
      look();
    }), SAFETY_NET, 'the accept error said');
    for (const ws of pages) ws.terminate();
    const page = client({}, limited.port);
    await within(page.ready, SAFETY_NET, 'a page once descriptors are free');
    page.ws.close();
    assert.equal(limited.output().match(/cannot accept a connection/g).length, 1);
    assert.match(limited.output(), /accepting connections again/);
  } finally {
    const ended = await limited.stop();
    assert.equal(ended.code, 0, limited.output());
  }
});
