// The cockpit page in Chromium against a running `panelhost serve`: the pointer on the
// gauges, tooltips, the window buttons, the control strip, and the page's pixels beside
// the host's own drawing of the same state.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openCockpit, settle } from './harness.js';

// How far the page may differ from the host's picture of the same state: canvas and cairo
// filter rotated and scaled bitmaps a little differently and rasterise text in their own
// ways, so a few pixels at the edges of needles and digits differ; a wrong bitmap, a
// misplaced or unturned needle, a missing mask or a wrong colour key differs far more.
const MEAN_DIFFERENCE = 1.5;     // mean absolute difference per channel, of 255
const PIXELS_FAR_OFF = 0.005;    // share of pixels whose largest channel difference is over 64

let server, browser, page, problems;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  ({ page, problems } = await openCockpit(browser.context, server.url));
});

after(async () => {
  await browser?.close();
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
});

// --- Helpers that run in the page ------------------------------------------------------

// Where on the screen a gauge's child area (list order, from 0) has its centre, or the
// gauge point given in its own pixels.
async function screenPoint(name, { child, x, y } = {}) {
  return page.evaluate(({ name, child, x, y }) => {
    const c = window.cockpit;
    const gauge = c.layout.gauges.find((g) => g.name === name);
    if (child !== undefined) {
      const area = gauge.areas.filter((a) => a.kind === 'child')[child];
      x = area.box[0] + area.box[2] / 2;
      y = area.box[1] + area.box[3] / 2;
    }
    const own = gauge.own, size = gauge.size ?? own;
    const canvas = c.windows.get(gauge.window).moving.getBoundingClientRect();
    const k = canvas.width / c.windows.get(gauge.window).window.width;
    return { x: canvas.left + (gauge.x + (x * size[0]) / own[0]) * k, y: canvas.top + (gauge.y + (y * size[1]) / own[1]) * k };
  }, { name, child, x, y });
}

async function click(name, child, button = 'left') {
  const at = await screenPoint(name, { child });
  await page.mouse.click(at.x, at.y, { button });
}

const windowOpen = (number) => page.evaluate((n) => window.cockpit.open.has(n), number);

const settleAfter = (cycles = 3) => settle(page, cycles);

// The page's window (still and moving canvases together) beside the host's picture of it,
// over the whole window or one gauge's box.
async function compareWithHost(number, gaugeName) {
  return page.evaluate(async ({ number, gaugeName }) => {
    const c = window.cockpit;
    const entry = c.windows.get(number);
    const { width, height } = entry.window;
    const page = new OffscreenCanvas(width, height);
    const pctx = page.getContext('2d');
    pctx.drawImage(entry.still, 0, 0, width, height);
    pctx.drawImage(entry.moving, 0, 0, width, height);
    const host = new OffscreenCanvas(width, height);
    const hctx = host.getContext('2d');
    const picture = await createImageBitmap(await (await fetch(`picture/${number}.png`)).blob());
    hctx.drawImage(picture, 0, 0);
    let x = 0, y = 0, w = width, h = height;
    if (gaugeName) {
      const gauge = c.layout.gauges.find((g) => g.name === gaugeName);
      [x, y, w, h] = [gauge.x, gauge.y, ...(gauge.size ?? gauge.own)];
    }
    const a = pctx.getImageData(x, y, w, h).data, b = hctx.getImageData(x, y, w, h).data;
    let total = 0, farOff = 0;
    for (let i = 0; i < a.length; i += 4) {
      let largest = 0;
      for (let k = 0; k < 3; ++k) {
        const d = Math.abs(a[i + k] - b[i + k]);
        total += d;
        largest = Math.max(largest, d);
      }
      if (largest > 64) ++farOff;
    }
    const pixels = a.length / 4;
    return { mean: total / (pixels * 3), farOff: farOff / pixels };
  }, { number, gaugeName });
}

function assertLikeHost(result, what) {
  if (process.env.SHOW_PARITY) console.log(what, result);
  assert.ok(result.mean <= MEAN_DIFFERENCE && result.farOff <= PIXELS_FAR_OFF,
    `${what}: the page differs from the host's picture (mean ${result.mean.toFixed(2)}, ` +
    `far off ${(result.farOff * 100).toFixed(2)} %)`);
}

// --- Tests -----------------------------------------------------------------------------

test('the page loads every window of the panel, sharp at the page scale, without errors', async () => {
  const sizes = await page.evaluate(() => [...window.cockpit.windows.values()].map((e) => ({
    width: e.window.width, canvas: e.still.width, css: parseFloat(e.still.style.width),
  })));
  assert.equal(sizes.length, 3);
  for (const size of sizes) assert.deepEqual([size.canvas, size.css], [size.width, size.width]);
  assert.deepEqual(problems, []);
});

test('at device scale 2 the canvases hold twice the pixels of their CSS size', async () => {
  const sharp = await launchBrowser({ deviceScaleFactor: 2 });
  try {
    const { page: hiDpi } = await openCockpit(sharp.context, server.url, { scale: 0.5 });
    const sizes = await hiDpi.evaluate(() => [...window.cockpit.windows.values()].map((e) => [
      e.moving.width, e.moving.height, parseFloat(e.moving.style.width), parseFloat(e.moving.style.height),
    ]));
    for (const [width, height, cssWidth, cssHeight] of sizes) {
      assert.equal(width, Math.round(cssWidth * 2));
      assert.equal(height, Math.round(cssHeight * 2));
    }
  } finally {
    await sharp.close();
  }
});

test('the window button opens the switch panel; the battery lever moves as the host draws it', async () => {
  assert.equal(await windowOpen(1), false);
  await click('Panel_spinace', 0);
  await page.waitForFunction(() => window.cockpit.open.has(1));
  assert.ok(await page.locator('.window[data-number="1"]').isVisible());

  await page.click('#pause');
  await settleAfter();
  assertLikeHost(await compareWithHost(1, 'Spinac_baterie'), 'battery switch off');
  const before = await page.evaluate(() => {
    const g = window.cockpit.layout.gauges.find((g) => g.name === 'Spinac_baterie');
    return window.cockpit.states[g.id][1].b;
  });
  await click('Spinac_baterie', 0);
  await page.waitForFunction((b) => {
    const g = window.cockpit.layout.gauges.find((g) => g.name === 'Spinac_baterie');
    return window.cockpit.states[g.id][1].b === b + 1;
  }, before);
  await settleAfter();
  assertLikeHost(await compareWithHost(1, 'Spinac_baterie'), 'battery switch on');
  await page.locator('#log li', { hasText: '0x102C1 battery' }).waitFor();

  // The token watch shows the battery switch's token live.
  await page.fill('#watch-token', '364');
  await page.click('#watch-form button');
  await page.locator('#watch-list [data-token="364"] .value', { hasText: /^1$/ }).waitFor();

  await click('Panel_spinace', 0);
  await page.waitForFunction(() => !window.cockpit.open.has(1));
  await page.click('#pause');
});

test('holding a radio knob steps the frequency again and again until let go', async () => {
  const seen = await page.evaluate(async () => {
    const c = window.cockpit;
    const g = c.layout.gauges.find((g) => g.name === 'Radio');
    const texts = () => c.states[g.id].filter((s) => s.t !== undefined).map((s) => s.t).join('|');
    const seen = new Set([texts()]);
    const timer = setInterval(() => seen.add(texts()), 50);
    window.stopWatchingRadio = () => { clearInterval(timer); return [...seen]; };
  });
  const knob = await screenPoint('Radio', { child: 2 });  // kHz up
  await page.mouse.move(knob.x, knob.y);
  await page.mouse.down();
  await page.waitForTimeout(2000);
  await page.mouse.up();
  const texts = await page.evaluate(() => window.stopWatchingRadio());
  assert.ok(texts.length >= 5, `the frequency showed only ${texts.join(', ')}`);
  const stepsWhileHeld = await page.locator('#log li', { hasText: 'radio kHz up' }).count();
  await page.waitForTimeout(500);
  assert.equal(await page.locator('#log li', { hasText: 'radio kHz up' }).count(), stepsWhileHeld, 'it went on after release');
  void seen;
});

test('hovering shows tooltips: the altimeter formatted by the host, a help id by its name', async () => {
  const altimeter = await screenPoint('Vyskomer', { x: 97, y: 97 });
  await page.mouse.move(altimeter.x, altimeter.y);
  await page.locator('#tooltip:not([hidden])').waitFor();
  await page.waitForFunction(() => /^Alt \(\d+ mb\): -?\d+ m \/ -?\d+ ft$/.test(document.getElementById('tooltip').textContent));
  const airspeed = await screenPoint('Rychlomer', { x: 60, y: 60 });
  await page.mouse.move(airspeed.x, airspeed.y);
  await page.waitForFunction(() => document.getElementById('tooltip').textContent === 'Airspeed');
  // Over the heading indicator's knob the pointer is the hand the area names.
  const knob = await screenPoint('Gyrokompas', { child: 2 });
  await page.mouse.move(knob.x, knob.y);
  assert.equal(await page.evaluate(() => window.cockpit.windows.get(0).moving.style.cursor), 'pointer');
});

test('a right click reaches the area that answers it: the heading indicator locks', async () => {
  const tooltipOfGyro = async () => {
    const at = await screenPoint('Gyrokompas', { x: 160, y: 160 });
    await page.mouse.move(at.x + 3, at.y);
    await page.mouse.move(at.x, at.y);
    await page.locator('#tooltip:not([hidden])').waitFor();
    await page.waitForTimeout(400);
    return page.locator('#tooltip').textContent();
  };
  await click('Gyrokompas', 2, 'left');
  await settleAfter();
  assert.doesNotMatch(await tooltipOfGyro(), /Locked/);
  await click('Gyrokompas', 2, 'right');
  await settleAfter();
  assert.match(await tooltipOfGyro(), / \/ Locked$/);
});

test('the page draws what the host draws: cold and dark, switched on, and in cruise', async () => {
  await page.click('#reset-cold');
  await page.click('#pause');
  await settleAfter(6);
  assertLikeHost(await compareWithHost(0), 'main panel, cold and dark');

  await click('Panel_stred', 0);
  await page.waitForFunction(() => window.cockpit.open.has(2));
  await settleAfter(6);
  assertLikeHost(await compareWithHost(2), 'centre panel, cold and dark');
  await click('Panel_stred', 0);

  await page.click('#reset-cruise');
  await page.waitForFunction(() => window.cockpit.states.some((s, g) =>
    window.cockpit.layout.gauges[g].name === 'Rpm' && Math.abs(s[1]?.a ?? 0) > 1));
  await settleAfter(40);
  assertLikeHost(await compareWithHost(0), 'main panel, in cruise');
  await page.click('#pause');
  assert.deepEqual(problems, []);
});
