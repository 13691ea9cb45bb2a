// The light of the time of day on the page, in Chromium against a frozen `panelhost serve`:
// the sun and the panel clock move together, dusk and night drawn as the host draws them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openCockpit, step, screenPoint, compareWithHost, assertLikeHost } from './harness.js';

let server, browser, page;

before(async () => {
  server = await startServer(['--frozen']);
  browser = await launchBrowser();
  ({ page } = await openCockpit(browser.context, server.url));
});

after(async () => {
  await browser?.close();
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
});

// A left click on a gauge's child area (list order, from 0), at its centre.
async function click(on, name, child) {
  const { x, y } = await on.evaluate(({ name, child }) => {
    const gauge = window.cockpit.layout.gauges.find((g) => g.name === name);
    const [ax, ay, aw, ah] = gauge.areas.filter((a) => a.kind === 'child')[child].box;
    return { x: ax + aw / 2, y: ay + ah / 2 };
  }, { name, child });
  const at = await screenPoint(on, name, x, y);
  await on.mouse.click(at.x, at.y);
}

// The clock's hands as the page was told them: hours and minutes of the day they show.
const clockReads = (on) => on.evaluate(() => {
  const c = window.cockpit;
  const g = c.layout.gauges.find((g) => g.name === 'Hodiny');
  const turn = (a) => ((a % 360) + 360) % 360;
  return { hour: turn(c.states[g.id][6].a), minute: turn(c.states[g.id][7].a) };
});
const handsAt = (hours, minutes) => ({ hour: (((hours % 12) + minutes / 60) * 30 + 270) % 360, minute: (minutes * 6 + 270) % 360 });

async function setTime(on, time) {
  await on.fill('#time', time);
  await on.click('#time-form button');
  await on.waitForFunction((t) => window.cockpit.controls?.minutes === Number(t.slice(0, 2)) * 60 + Number(t.slice(3)), time);
  await step(on);
}

test('the time of day moves the sun and the panel clock together; dusk and night drawn as the host draws them', async () => {
  await page.click('#reset-cold');
  await step(page);
  assert.deepEqual(await clockReads(page), handsAt(9, 30));

  // Dusk: the windows take the daylight's blue dimness, the page as the host.
  await setTime(page, '20:15');
  assert.deepEqual(await clockReads(page), handsAt(20, 15));
  assert.equal(await page.evaluate(() => document.body.dataset.daylight), 'dusk');
  assertLikeHost(await compareWithHost(page, 0), 'main panel at dusk');

  // Back a long way (the shorter way round is backwards) to night; the lights switch and a
  // live bus light the dials.
  await setTime(page, '02:05');
  assert.deepEqual(await clockReads(page), handsAt(2, 5));
  assert.equal(await page.evaluate(() => document.body.dataset.daylight), 'night');
  await click(page, 'Panel_spinace', 0);
  await step(page);
  await click(page, 'Spinac_osvetleni', 0);
  await step(page);
  assert.equal(await page.evaluate(() => window.cockpit.controls.light.panel_lights), false, 'lit with a dead bus');
  const dark = await dialBrightness(page);
  for (const name of ['Spinac_hlavni', 'Spinac_baterie']) {
    await click(page, name, 0);
    await step(page);
  }
  await page.waitForFunction(() => window.cockpit.controls.light.panel_lights);
  await step(page);
  const lit = await dialBrightness(page);
  assert.ok(lit > dark * 2, `the panel lights do not light the dials (${dark} → ${lit})`);
  assertLikeHost(await compareWithHost(page, 0), 'main panel at night, panel lights on');
  assertLikeHost(await compareWithHost(page, 1), 'switch panel at night, panel lights on');

  // The dimmer turns the lamps down, on the page as on the host.
  await page.locator('#dimmer').fill('64');
  await page.waitForFunction(() => window.cockpit.controls.dimmer === 64);
  await step(page);
  const dimmed = await dialBrightness(page);
  assert.ok(dimmed < lit && dimmed > dark, `the dimmer: ${dark} < ${dimmed} < ${lit}`);
  assertLikeHost(await compareWithHost(page, 0), 'main panel at night, lights dimmed');

  // A reset starts the aircraft's clock and the panel clock again in agreement.
  await page.click('#reset-cruise');
  await step(page);
  const minutes = await page.evaluate(() => window.cockpit.controls.minutes);
  assert.deepEqual(await clockReads(page), handsAt(Math.floor(minutes / 60), minutes % 60));
  assert.equal(await page.inputValue('#time'), `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`);
  await page.locator('#dimmer').fill('256');
  await page.waitForFunction(() => window.cockpit.controls.dimmer === 256);
});

// The mean brightness of the airspeed dial on the page.
function dialBrightness(on) {
  return on.evaluate(() => {
    const c = window.cockpit;
    const gauge = c.layout.gauges.find((g) => g.name === 'Rychlomer');
    const entry = c.windows.get(gauge.window);
    const k = entry.still.width / entry.window.width;
    const [w, h] = gauge.size ?? gauge.own;
    const picture = new OffscreenCanvas(entry.still.width, entry.still.height).getContext('2d');
    picture.drawImage(entry.still, 0, 0);
    const data = picture.getImageData(gauge.x * k, gauge.y * k, w * k, h * k).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
    return sum / (data.length / 4);
  });
}
