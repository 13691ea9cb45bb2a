// Flying from the page, in Chromium against a frozen `panelhost serve` flying JSBSim: the
// keys' mapping shown, and a take-off from cold and dark with the keyboard alone on the stick
// and throttle, the engine started by clicks on the panel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openCockpit, step, settle } from './harness.js';

const RATE = 18;  // update cycles a second
let server, browser, page, problems;

before(async () => {
  server = await startServer(['--frozen']);
  browser = await launchBrowser();
  // Fitted to the page: every gauge in sight.
  ({ page, problems } = await openCockpit(browser.context, server.url, { query: '' }));
});

after(async () => {
  await browser?.close();
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
});

// A left click on a gauge's child area (list order, from 0), at its centre.
async function click(name, child = 0) {
  const at = await page.evaluate(({ name, child }) => {
    const c = window.cockpit;
    const gauge = c.layout.gauges.find((g) => g.name === name);
    const [ax, ay, aw, ah] = gauge.areas.filter((a) => a.kind === 'child')[child].box;
    const own = gauge.own, size = gauge.size ?? own;
    const entry = c.windows.get(gauge.window);
    const rect = entry.moving.getBoundingClientRect();
    const k = rect.width / entry.window.width;
    return { x: rect.left + (gauge.x + ((ax + aw / 2) * size[0]) / own[0]) * k,
             y: rect.top + (gauge.y + ((ay + ah / 2) * size[1]) / own[1]) * k };
  }, { name, child });
  await page.mouse.click(at.x, at.y);
  await step(page, 1);
}

// The flight model's truth as the page was last told it.
const flight = () => page.evaluate(() => window.cockpit.flying.flight);

// Until the page has sent every move of the hands (it holds them back a few hundredths of a
// second at most); a step sent after them is taken after them.
async function handsSent() {
  await page.waitForFunction(() => !window.cockpit.flying.waiting);
}

test('the page shows which keys fly, and the flight model\'s altitude and airspeed', async () => {
  const keys = await page.locator('#flight-keys').textContent();
  for (const said of ['↑', '↓', '←', '→', 'stick back (nose up)', 'left pedal', 'right pedal', 'PageUp', 'throttle open'])
    assert.ok(keys.includes(said), `the mapping shows ${said}: ${keys}`);
  await step(page, RATE * 3);  // settled on its wheels
  const now = await flight();
  assert.equal(now.on_ground, true);
  assert.ok(Math.abs(now.altitude - 251) <= 2, `on the field, ${now.altitude} m`);
  assert.match(await page.locator('#flight-truth').textContent(), /^\d+ m, \d+ km\/h, on the ground$/);
});

test('a take-off from cold and dark with the keyboard: the engine started by clicks, full throttle, the stick back', async () => {
  // The switches on the switch panel, then both tanks and the compressor (it needs the bus)
  // on the centre panel; each put away again, as they cover the magnetos, primer and starter.
  await click('Panel_spinace');
  for (const name of ['Spinac_hlavni', 'Spinac_baterie', 'Spinac_generator', 'Spinac_pristroje', 'Spinac_menic',
                      'Spinac_starter'])
    await click(name);
  await click('Panel_spinace');
  await click('Panel_stred');
  for (const name of ['Nadrze', 'Nadrze', 'Nadrze', 'Kompresor']) await click(name);
  await click('Panel_stred');
  for (const name of ['Magneta', 'Magneta', 'Magneta', 'Nastrik', 'Nastrik']) await click(name);
  for (let press = 0; press < 8; ++press) {
    await click('Starter');
    await step(page, RATE / 2);
  }
  await step(page, RATE * 3);
  assert.ok(await page.evaluate(() => window.cockpit.flying.flight.on_ground));
  await click('Panel_spinace');
  await click('Spinac_starter');
  await click('Panel_spinace');

  // Full throttle by keyboard: ten steps of a tenth, sent as they come.
  for (let press = 0; press < 10; ++press) await page.keyboard.press('PageUp');
  await handsSent();
  await step(page, RATE * 15);
  const rolling = await flight();
  assert.equal(rolling.on_ground, true);
  assert.ok(rolling.airspeed >= 90, `the take-off roll reaches ${rolling.airspeed} km/h`);

  // The stick back while ↓ is held: it lifts off and climbs.
  await page.keyboard.down('ArrowDown');
  await handsSent();
  await step(page, RATE * 3);
  await page.keyboard.up('ArrowDown');
  await handsSent();
  const airborne = await flight();
  assert.equal(airborne.on_ground, false, 'in the air');
  assert.ok(airborne.altitude >= rolling.altitude + 3, `climbed from ${rolling.altitude} m to ${airborne.altitude} m`);
  await settle(page);
  assert.deepEqual(problems, []);
});
