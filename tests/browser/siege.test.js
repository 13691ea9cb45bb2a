// `panelhost serve` besieged, each on a server of its own: a reset storm, a /picture flood
// and idle sockets beside a page on the clock; a server out of file descriptors. All on the
// loopback, each bounded in count and time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import WebSocket from 'ws';
import { startServer, SAFETY_NET, panelhost } from './harness.js';
import { client, socketUrl, within } from './sockets.js';

// On the clock: a page watching the time of day gets a message every update cycle. While
// others attack, it must keep getting them: no gap between two of a second (a period is
// 1/18 s), or of eight times its longest calm gap on a machine so busy that this is more.
test('a reset storm, a /picture flood and 128 idle sockets: a page beside them keeps its updates', async () => {
  const live = await startServer([]);
  try {
    const page = client(live.port);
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

    // The longest gap with nothing beside the page: the machine's own pace. A busy machine
    // stretches every gap, so a bound is this many times that, and never under a second.
    const calm = await during(async () => { for (let i = 0; i < 36; ++i) await page.next('watch'); });
    const bound = Math.max(1000, 8 * calm.gap);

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
    assert.ok(storm.gap < bound, `a gap of ${storm.gap} ms between two updates during a reset to cruise (calm: ${calm.gap} ms)`);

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
    assert.ok(flood.gap < bound, `a gap of ${flood.gap} ms between two updates during a /picture flood`);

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
      const newcomer = client(live.port);
      await within(newcomer.ready, SAFETY_NET, 'a page beside 128 idle sockets');
      newcomer.ws.close();
      await within(Promise.all(closed), SAFETY_NET, 'the idle sockets closed');
    });
    assert.ok(idle.gap < bound, `a gap of ${idle.gap} ms between two updates beside 128 idle sockets`);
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
    const page = client(limited.port);
    await within(page.ready, SAFETY_NET, 'a page once descriptors are free');
    page.ws.close();
    assert.equal(limited.output().match(/cannot accept a connection/g).length, 1);
    assert.match(limited.output(), /accepting connections again/);
  } finally {
    const ended = await limited.stop();
    assert.equal(ended.code, 0, limited.output());
  }
});
