// The page as a cockpit display, in Chromium against a frozen `panelhost serve`: controls
// that show the server's state, tooltips that follow the pointer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openCockpit, step, screenPoint } from './harness.js';

let server, browser, page, other, problems;

before(async () => {
  server = await startServer(['--frozen']);
  browser = await launchBrowser();
  ({ page, problems } = await openCockpit(browser.context, server.url));
  ({ page: other } = await openCockpit(browser.context, server.url));
});

after(async () => {
  await browser?.close();
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
});

const label = (on) => on.locator('#pause').textContent();

test('every page shows the server\'s controls at once, whoever changed them, without an update', async () => {
  const cycle = await page.evaluate(() => window.cockpit.cycle);
  await page.click('#pause');
  for (const on of [page, other]) await on.locator('#pause', { hasText: 'Resume' }).waitFor();
  await other.click('#pause');
  for (const on of [page, other]) await on.locator('#pause', { hasText: /^Pause$/ }).waitFor();

  await other.fill('#time', '20:45');
  await other.click('#time-form button');
  for (const on of [page, other]) await on.waitForFunction(() => document.getElementById('time').value === '20:45');
  assert.equal(await page.evaluate(() => window.cockpit.cycle), cycle, 'an update was needed to tell them');

  // A reset starts again at the aircraft's morning: the field follows, and says which start it was.
  await page.click('#pause');
  await page.click('#reset-cold');
  await step(page);
  for (const on of [page, other]) {
    await on.waitForFunction(() => document.getElementById('time').value === '09:30');
    assert.equal(await label(on), 'Resume', 'a reset while paused stays paused, and says so');
    assert.ok(await on.locator('#reset-cold.current').count());
  }
  await page.click('#pause');
  await other.locator('#pause', { hasText: /^Pause$/ }).waitFor();

  // Minutes of the aircraft's time move the field on every page.
  await step(page, 18 * 61);
  for (const on of [page, other]) await on.waitForFunction(() => document.getElementById('time').value === '09:31');
});

test('a page that connects is told the controls as they stand', async () => {
  await page.click('#pause');
  await other.locator('#pause', { hasText: 'Resume' }).waitFor();
  const { page: late } = await openCockpit(browser.context, server.url);
  await late.locator('#pause', { hasText: 'Resume' }).waitFor();
  await late.close();
  await page.click('#pause');
  await page.locator('#pause', { hasText: /^Pause$/ }).waitFor();
});

test('a tooltip follows the pointer over its gauge and goes as soon as the pointer leaves it', async () => {
  const first = await screenPoint(page, 'Vyskomer', 97, 97);
  await page.mouse.move(first.x, first.y);
  await page.locator('#tooltip:not([hidden])').waitFor();
  const placed = () => page.evaluate(() => {
    const tip = document.getElementById('tooltip');
    return { left: parseFloat(tip.style.left), top: parseFloat(tip.style.top), shown: !tip.hidden };
  });
  const near = await placed();
  await page.mouse.move(first.x + 20, first.y + 10);
  const moved = await placed();
  assert.deepEqual([moved.left - near.left, moved.top - near.top, moved.shown], [20, 10, true]);

  // Bare panel: a point of the main window that no gauge covers.
  const bare = await page.evaluate(() => {
    const c = window.cockpit;
    const entry = c.windows.get(0);
    const covered = (x, y) => entry.gauges.some((g) => {
      const [w, h] = g.size ?? g.own;
      return x >= g.x - 2 && y >= g.y - 2 && x < g.x + w + 2 && y < g.y + h + 2;
    });
    const rect = entry.box.getBoundingClientRect();
    const k = rect.width / entry.window.width;
    for (let y = 5; y < entry.window.height; y += 5)
      for (let x = 5; x < entry.window.width; x += 5)
        if (!covered(x, y)) return { x: rect.left + x * k, y: rect.top + y * k };
    return null;
  });
  assert.ok(bare, 'the main window has bare panel');
  await page.mouse.move(bare.x, bare.y);
  assert.equal((await placed()).shown, false, 'the tooltip stayed after the pointer left its gauge');
  assert.deepEqual(problems, []);
});

// --- Layout ------------------------------------------------------------------------------

// Boxes, in CSS pixels, of what must be on the first screen: the cockpit, the two window
// buttons, and every control of the drawer.
const firstScreen = (on) => on.evaluate(() => {
  const c = window.cockpit;
  const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
  const gaugeBox = (name) => {
    const gauge = c.layout.gauges.find((g) => g.name === name);
    const entry = c.windows.get(gauge.window);
    const rect = entry.box.getBoundingClientRect();
    const k = rect.width / entry.window.width;
    const [w, h] = gauge.size ?? gauge.own;
    return { left: rect.left + gauge.x * k, top: rect.top + gauge.y * k,
             right: rect.left + (gauge.x + w) * k, bottom: rect.top + (gauge.y + h) * k };
  };
  const controls = [...document.querySelectorAll('#drawer button, #drawer input')]
    .filter((e) => e.offsetParent !== null)
    .map((e) => ({ name: e.id || e.textContent || e.placeholder, ...box(e.getBoundingClientRect()) }));
  const screen = document.getElementById('screen').getBoundingClientRect();
  return {
    viewport: { width: innerWidth, height: innerHeight },
    scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
    screen: box(screen),
    aspect: screen.width / screen.height,
    buttons: ['Panel_spinace', 'Panel_stred'].map((name) => ({ name, ...gaugeBox(name) })),
    controls,
  };
});

const inside = (b, viewport) => b.left >= -0.5 && b.top >= -0.5 && b.right <= viewport.width + 0.5 && b.bottom <= viewport.height + 0.5;

test('the cockpit fits the viewport at any shape, the window buttons and every control on the first screen', async () => {
  const { page: fitted } = await openCockpit(browser.context, server.url, { query: '' });
  try {
    for (const [width, height] of [[1280, 800], [1920, 1080], [390, 844], [800, 1300], [2000, 500]]) {
      await fitted.setViewportSize({ width, height });
      await fitted.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
      await fitted.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const seen = await firstScreen(fitted);
      const at = `at ${width} × ${height}`;
      assert.equal(seen.scrolls, false, `${at} the page scrolls`);
      assert.ok(inside(seen.screen, seen.viewport), `${at} the cockpit leaves the viewport: ${JSON.stringify(seen.screen)}`);
      assert.ok(Math.abs(seen.aspect - 1600 / 1100) < 0.01, `${at} the cockpit is out of shape (${seen.aspect})`);
      // Letterboxed: it fills the area on one side at least.
      const area = await fitted.evaluate(() => {
        const a = document.getElementById('screen-area').getBoundingClientRect();
        const s = document.getElementById('screen').getBoundingClientRect();
        return Math.max(s.width / a.width, s.height / a.height);
      });
      assert.ok(area > 0.99, `${at} the cockpit does not fill its area (${area})`);
      for (const b of [...seen.buttons, ...seen.controls])
        assert.ok(inside(b, seen.viewport), `${at} ${b.name} is off the first screen: ${JSON.stringify(b)}`);
      assert.ok(seen.controls.length >= 7, `${at} only ${seen.controls.length} controls are shown`);
    }

    // Put away, the drawer gives the cockpit its room and keeps its handle; it stays put away.
    await fitted.setViewportSize({ width: 1280, height: 800 });
    const before = (await firstScreen(fitted)).screen;
    await fitted.click('#drawer-toggle');
    await fitted.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width > w,
      before.right - before.left);
    const after = await firstScreen(fitted);
    assert.ok(inside(after.screen, after.viewport));
    assert.equal(await fitted.locator('#drawer-toggle').getAttribute('aria-expanded'), 'false');
    await fitted.reload();
    await fitted.locator('#drawer-toggle[aria-expanded="false"]').waitFor();
    await fitted.click('#drawer-toggle');
    await fitted.locator('#drawer-toggle[aria-expanded="true"]').waitFor();
  } finally {
    await fitted.close();
  }
});
