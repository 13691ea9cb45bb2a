// The cockpit page in Chromium against a running `panelhost serve`: the pointer on the
// gauges, tooltips, the window buttons, the control strip, and the page's pixels beside
// the host's own drawing of the same state. The cockpit is frozen: it updates only as the
// tests step it, so that the page and the host's picture show the same moment.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openCockpit, step, compareWithHost as compareOn, assertLikeHost } from './harness.js';

let server, browser, page, problems;

before(async () => {
  server = await startServer(['--frozen']);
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
    const canvas = c.windows.get(gauge.window).box.getBoundingClientRect();
    const k = canvas.width / c.windows.get(gauge.window).window.width;
    return { x: canvas.left + (gauge.x + (x * size[0]) / own[0]) * k, y: canvas.top + (gauge.y + (y * size[1]) / own[1]) * k };
  }, { name, child, x, y });
}

async function click(name, child, button = 'left') {
  const at = await screenPoint(name, { child });
  await page.mouse.click(at.x, at.y, { button });
}

const windowOpen = (number) => page.evaluate((n) => window.cockpit.open.has(n), number);

const compareWithHost = (number, gaugeName) => compareOn(page, number, gaugeName);

const kHzUpLogged = () => page.locator('#log li', { hasText: 'radio kHz up' }).count();

// --- Tests -----------------------------------------------------------------------------

test('the page loads every window of the panel, sharp at the page scale, without errors', async () => {
  const sizes = await page.evaluate(() => [...window.cockpit.windows.values()].map((e) => ({
    width: e.window.width, canvas: e.still.width, css: parseFloat(e.still.style.width),
  })));
  assert.equal(sizes.length, 3);
  for (const size of sizes) assert.deepEqual([size.canvas, size.css], [size.width, size.width]);
  assert.deepEqual(problems, []);
});

test('at device scale 2 the canvases hold twice the pixels of their CSS size; a gauge the panel scales, its own', async () => {
  const sharp = await launchBrowser({ deviceScaleFactor: 2 });
  try {
    const { page: hiDpi } = await openCockpit(sharp.context, server.url, { scale: 0.5 });
    const canvases = await hiDpi.evaluate(() => [...window.cockpit.windows.values()].flatMap((e) => [
      { canvas: e.still, own: null },
      ...[...e.moving].map(([id, layer]) => ({ canvas: layer.canvas, own: layer.ownSize ? window.cockpit.layout.gauges[id].own : null })),
    ].map(({ canvas, own }) => ({ pixels: [canvas.width, canvas.height], own,
                                  css: [parseFloat(canvas.style.width), parseFloat(canvas.style.height)] }))));
    assert.ok(canvases.some((c) => c.own) && canvases.filter((c) => !c.own).length > 3, 'no gauge has a canvas of its own');
    for (const { pixels, own, css } of canvases) assert.deepEqual(pixels, own ?? css.map((v) => Math.round(v * 2)));
  } finally {
    await sharp.close();
  }
});

test('the window button opens the switch panel; the battery lever moves as the host draws it', async () => {
  assert.equal(await windowOpen(1), false);
  await click('Panel_spinace', 0);
  await step(page);
  assert.equal(await windowOpen(1), true);
  assert.ok(await page.locator('.window[data-number="1"]').isVisible());

  // Paused, the aircraft's time stands, and the switches still answer.
  await page.click('#pause');
  await step(page);
  assert.equal(await page.locator('#pause').textContent(), 'Resume');
  assertLikeHost(await compareWithHost(1, 'Spinac_baterie'), 'battery switch off');
  const lever = () => page.evaluate(() => {
    const g = window.cockpit.layout.gauges.find((g) => g.name === 'Spinac_baterie');
    return window.cockpit.states[g.id][1].b;
  });
  const before = await lever();
  await click('Spinac_baterie', 0);
  await step(page);
  assert.equal(await lever(), before + 1);
  assertLikeHost(await compareWithHost(1, 'Spinac_baterie'), 'battery switch on');
  assert.equal(await page.locator('#log li', { hasText: '0x102C1 battery' }).count(), 1);

  // The token watch shows the battery switch's token live.
  await page.fill('#watch-token', '364');
  await page.click('#watch-form button');
  await step(page);
  await page.locator('#watch-list [data-token="364"] .value', { hasText: /^1$/ }).waitFor();

  await click('Panel_spinace', 0);
  await page.click('#pause');
  await step(page);
  assert.equal(await windowOpen(1), false);
  assert.equal(await page.locator('#pause').textContent(), 'Pause');
});

test('holding a radio knob steps the frequency on every repeat until let go', async () => {
  const frequency = () => page.evaluate(() => {
    const c = window.cockpit;
    const g = c.layout.gauges.find((g) => g.name === 'Radio');
    return c.states[g.id].filter((s) => s.t !== undefined).map((s) => s.t).join('|');
  });
  const shownBefore = await frequency();
  const before = await kHzUpLogged();
  const knob = await screenPoint('Radio', { child: 2 });  // kHz up
  await page.mouse.move(knob.x, knob.y);
  await page.mouse.down();
  // The press steps once; held, the knob repeats 6 cycles on (a third of a second at 18
  // a second), then every 3: at 6, 9, ..., 30.
  await step(page, 30);
  assert.equal(await kHzUpLogged() - before, 1 + 9);
  assert.notEqual(await frequency(), shownBefore);
  await page.mouse.up();
  await step(page, 30);
  assert.equal(await kHzUpLogged() - before, 1 + 9, 'it went on after release');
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
  assert.equal(await page.evaluate(() => window.cockpit.windows.get(0).box.style.cursor), 'pointer');
});

test('a right click reaches the area that answers it: the heading indicator locks', async () => {
  // The tooltip answering a request made after the pointer came to rest on the gyro.
  const tooltipOfGyro = async () => {
    const asked = await page.evaluate(() => window.cockpit.tooltipSequence);
    const at = await screenPoint('Gyrokompas', { x: 160, y: 160 });
    await page.mouse.move(at.x + 3, at.y);
    await page.mouse.move(at.x, at.y);
    await page.waitForFunction((asked) => {
      const tip = document.getElementById('tooltip');
      return !tip.hidden && Number(tip.dataset.seq) > asked;
    }, asked);
    return page.locator('#tooltip').textContent();
  };
  await click('Gyrokompas', 2, 'left');
  await step(page);
  assert.doesNotMatch(await tooltipOfGyro(), /Locked/);
  await click('Gyrokompas', 2, 'right');
  await step(page);
  assert.match(await tooltipOfGyro(), / \/ Locked$/);
});

test('the page draws what the host draws: cold and dark, switched on, and in cruise', async () => {
  await page.click('#reset-cold');
  await step(page, 6);
  assertLikeHost(await compareWithHost(0), 'main panel, cold and dark');
  // The controls that only the window's background shows, under their invisible gauges.
  for (const name of ['Nastrik', 'ExitOpen']) assertLikeHost(await compareWithHost(0, name), `${name} on the background`);

  await click('Panel_stred', 0);
  await step(page, 6);
  assert.equal(await windowOpen(2), true);
  assertLikeHost(await compareWithHost(2), 'centre panel, cold and dark');
  for (const name of ['Vyvazeni_ovl', 'Smerove_vyvazeni_ovl'])
    assertLikeHost(await compareWithHost(2, name), `${name} on the background`);
  await click('Panel_stred', 0);
  await step(page);
  assert.equal(await windowOpen(2), false);

  // The server flies the reset to cruise before it takes the step.
  await page.click('#reset-cruise');
  await step(page, 40);
  const rpm = await page.evaluate(() => window.cockpit.states.find((s, g) =>
    window.cockpit.layout.gauges[g].name === 'Rpm')[1].a);
  assert.ok(Math.abs(rpm) > 1, `the engine speed needle stands at ${rpm}`);
  assertLikeHost(await compareWithHost(0), 'main panel, in cruise');
  assert.deepEqual(problems, []);
});

// What a page writes into the document, and which of its canvases it gives a new picture
// (every canvas of the page is drawn by handing it a finished bitmap), while `act` runs;
// and the gauges the state messages meanwhile changed.
async function writesDuring(on, act) {
  await on.evaluate(() => {
    const c = window.cockpit;
    const watch = { mutations: [], shown: [], changed: [] };
    window.watchingWrites = watch;
    const nameOf = (canvas) => {
      for (const [number, entry] of c.windows) {
        if (entry.still === canvas) return `still picture of window ${number}`;
        for (const [id, layer] of entry.moving) if (layer.canvas === canvas) return c.layout.gauges[id].name;
      }
      return 'another canvas';
    };
    const transfer = ImageBitmapRenderingContext.prototype.transferFromImageBitmap;
    ImageBitmapRenderingContext.prototype.transferFromImageBitmap = function (bitmap) {
      watch.shown.push(nameOf(this.canvas));
      return transfer.call(this, bitmap);
    };
    watch.restore = () => { ImageBitmapRenderingContext.prototype.transferFromImageBitmap = transfer; };
    watch.observer = new MutationObserver((records) => {
      for (const r of records) {
        const where = r.target.nodeType === Node.ELEMENT_NODE ? r.target : r.target.parentElement;
        watch.mutations.push(`${r.type} ${r.attributeName ?? ''} in ${where.closest('[id]')?.id ?? where.tagName}`);
      }
    });
    watch.observer.observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
    watch.listener = (event) => {
      const message = JSON.parse(event.data);
      if (message.type === 'state') for (const change of message.changes) watch.changed.push(c.layout.gauges[change.g]);
    };
    c.socket.addEventListener('message', watch.listener);
  });
  await act();
  // A frame more for anything still to be written.
  await on.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return on.evaluate(() => {
    const c = window.cockpit, watch = window.watchingWrites;
    watch.restore();
    watch.observer.takeRecords();
    watch.observer.disconnect();
    c.socket.removeEventListener('message', watch.listener);
    // Gauges whose moving parts changed in an open window: those must be drawn again.
    const drawn = new Set(watch.changed.filter((g) => c.open.has(g.window) && c.windows.get(g.window).moving.has(g.id))
      .map((g) => g.name));
    return { mutations: watch.mutations, shown: [...new Set(watch.shown)].sort(), toDraw: [...drawn].sort() };
  });
}

test('an update draws only the gauges it changed; one that changes nothing on screen writes and draws nothing', async () => {
  // The host's own flight model: standing cold and paused, its cockpit is still to the bit.
  const quiet = await startServer(['--frozen', '--flight', 'small']);
  const { page: on } = await openCockpit(browser.context, quiet.url);
  try {
    await step(on, 6);  // its first updates set every gauge
    await on.click('#pause');
    await on.locator('#pause', { hasText: 'Resume' }).waitFor();

    // Paused and cold, an update changes nothing: the page is told the cycle and leaves
    // every canvas and the document as they are.
    const still = await writesDuring(on, () => step(on, 3));
    assert.deepEqual(still, { mutations: [], shown: [], toDraw: [] });

    // The drawer put away and back resizes the cockpit's area; at a fixed scale the
    // canvases keep their size and their pictures.
    const drawer = await writesDuring(on, async () => {
      for (const expanded of ['false', 'true']) {
        await on.click('#drawer-toggle');
        await on.locator(`#drawer-toggle[aria-expanded="${expanded}"]`).waitFor();
        await on.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      }
    });
    assert.deepEqual(drawer.shown, []);
    assert.deepEqual(drawer.mutations.filter((m) => !/ in (drawer|drawer-toggle)$/.test(m)), []);

    // The magneto switch turned (the pointer already resting on it, its tooltip shown): that
    // gauge is drawn again, and nothing else is but what the update changed; the document
    // takes only the key event's line.
    const at = await on.evaluate(() => {
      const c = window.cockpit, gauge = c.layout.gauges.find((g) => g.name === 'Magneta');
      const [ax, ay, aw, ah] = gauge.areas.filter((a) => a.kind === 'child')[0].box;
      const rect = c.windows.get(gauge.window).box.getBoundingClientRect();
      return { x: rect.left + gauge.x + ((ax + aw / 2) * gauge.size[0]) / gauge.own[0],
               y: rect.top + gauge.y + ((ay + ah / 2) * gauge.size[1]) / gauge.own[1] };
    });
    await on.mouse.move(at.x, at.y);
    await on.locator('#tooltip:not([hidden])').waitFor();
    const magnetos = await writesDuring(on, async () => {
      await on.mouse.down();
      await on.mouse.up();
      await step(on);
    });
    assert.ok(magnetos.toDraw.includes('Magneta'), `the switch changed ${magnetos.toDraw}`);
    assert.deepEqual(magnetos.shown, magnetos.toDraw);
    assert.deepEqual(magnetos.mutations.filter((m) => !/ in log$/.test(m)), []);
    assert.ok(magnetos.mutations.length > 0, 'the key event was not listed');
  } finally {
    await on.close();
    const ended = await quiet.stop();
    assert.equal(ended.code, 0, `panelhost serve did not stop cleanly:\n${quiet.output()}`);
  }
});
