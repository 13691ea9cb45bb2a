// The page as a cockpit display, in Chromium against a frozen `panelhost serve`: one window
// alone without the controls, full screen, the screen kept on while connected, and a
// server gone and back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openCockpit, step } from './harness.js';

let server, browser;

before(async () => {
  server = await startServer(['--frozen']);
  browser = await launchBrowser({ width: 1200, height: 800 });
  // The screen lock as the page asks for it and lets it go, recorded.
  await browser.context.addInitScript(() => {
    window.wakeLocks = [];
    Object.defineProperty(navigator, 'wakeLock', { value: {
      async request(type) {
        const lock = new EventTarget();
        lock.type = type;
        lock.held = true;
        lock.release = async () => { lock.held = false; lock.dispatchEvent(new Event('release')); };
        window.wakeLocks.push(lock);
        return lock;
      },
    } });
  });
});

after(async () => {
  await browser?.close();
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
});

test('?window=N&chrome=0 shows that window alone, fitted to the page, without the controls', async () => {
  const { page, problems } = await openCockpit(browser.context, server.url, { query: 'window=1&chrome=0' });
  try {
    // The switch panel opened in the cockpit shows on this screen.
    await page.evaluate(() => {
      const g = window.cockpit.layout.gauges.find((g) => g.name === 'Panel_spinace');
      window.cockpit.socket.send(JSON.stringify({ type: 'click', g: g.id, x: 5, y: 5 }));
    });
    await step(page);
    await page.waitForFunction(() => window.cockpit.open.has(1));
    const seen = await page.evaluate(() => {
      const shown = [...document.querySelectorAll('.window')].filter((w) => w.offsetParent !== null);
      const r = shown[0]?.getBoundingClientRect();
      const w = window.cockpit.windows.get(1).window;
      return { shown: shown.map((w) => Number(w.dataset.number)), drawer: document.getElementById('drawer').offsetParent !== null,
               box: r && [r.left, r.top, r.right, r.bottom], aspect: r && r.width / r.height, own: w.width / w.height };
    });
    assert.deepEqual(seen.shown, [1]);
    assert.equal(seen.drawer, false, 'the controls are shown');
    assert.ok(Math.abs(seen.aspect - seen.own) < 0.01, `out of shape: ${seen.aspect} against ${seen.own}`);
    const [left, top, right, bottom] = seen.box;
    assert.ok(left >= -0.5 && top >= -0.5 && right <= 1200.5 && bottom <= 800.5, `off the page: ${seen.box}`);
    assert.ok(right - left > 1199 || bottom - top > 799, `not fitted to the page: ${seen.box}`);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('full screen on and off; the screen kept on while connected, remembered, off at first', async () => {
  const { page, problems } = await openCockpit(browser.context, server.url, { query: '' });
  try {
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    await page.locator('#fullscreen', { hasText: 'Leave full screen' }).waitFor();
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null);

    assert.equal(await page.isChecked('#wake'), false, 'the screen is kept on at first');
    assert.equal(await page.evaluate(() => window.wakeLocks.length), 0);
    await page.check('#wake');
    await page.waitForFunction(() => window.wakeLocks.length === 1 && window.wakeLocks[0].held && window.wakeLocks[0].type === 'screen');
    await page.reload();
    await page.waitForFunction(() => window.cockpit?.connected && window.wakeLocks.some((lock) => lock.held));
    assert.equal(await page.isChecked('#wake'), true, 'not remembered');
    await page.uncheck('#wake');
    await page.waitForFunction(() => window.wakeLocks.every((lock) => !lock.held));
    await page.check('#wake');
    await page.waitForFunction(() => window.wakeLocks.some((lock) => lock.held));
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('the server gone, the cockpit greys out and says it is retrying; back, it is live again', async () => {
  const { page } = await openCockpit(browser.context, server.url, { query: '' });
  const port = server.port;
  await page.check('#wake');
  await page.waitForFunction(() => window.wakeLocks.some((lock) => lock.held));
  assert.equal(await page.isVisible('#offline'), false);
  await page.evaluate(() => { window.layoutBefore = window.cockpit.layout; });
  await server.stop();
  await page.locator('#offline').waitFor({ state: 'visible' });
  assert.match(await page.locator('#offline').textContent(), /disconnected.*retrying/i);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).filter.includes('grayscale')), true);
  await page.waitForFunction(() => window.wakeLocks.every((lock) => !lock.held));

  server = await startServer(['--frozen', '--port', String(port)]);
  await page.locator('#offline').waitFor({ state: 'hidden' });
  await page.waitForFunction(() => window.wakeLocks.some((lock) => lock.held));
  // The new server's layout and first state in, before it is stepped.
  await page.waitForFunction(() => {
    const c = window.cockpit;
    return c.layout !== window.layoutBefore && c.states.every((elements) => elements.every((state) => state.f !== undefined));
  });
  await step(page);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).filter), 'none');
  await page.uncheck('#wake');
  await page.close();
});
