// Hands on the cockpit, in Chromium against a frozen `panelhost serve`: the wheel and a
// vertical drag on knobs, two fingers holding two knobs, hot spots shown by name, touch
// zones for small targets, and the keyboard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openCockpit, step, areaBox } from './harness.js';

let server, browser, page, problems, touch;

before(async () => {
  server = await startServer(['--frozen']);
  browser = await launchBrowser();
  ({ page, problems } = await openCockpit(browser.context, server.url));
  touch = await browser.context.newCDPSession(page);
  // The centre panel, with the rudder trim's hot spot.
  await clickArea(page, 'Panel_stred', 0);
  await step(page);
  await page.waitForFunction(() => window.cockpit.open.has(2));
});

after(async () => {
  await browser?.close();
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
});

async function clickArea(on, name, child) {
  const { cx, cy } = await areaBox(on, name, child);
  await on.mouse.click(cx, cy);
}

// The key events the page has listed, by name, and how many of each since `from`.
const logged = (on) => on.evaluate(() => [...document.querySelectorAll('#log li')].map((li) => li.textContent));
function counted(lines, from) {
  const counts = {};
  for (const line of lines.slice(from)) {
    const name = line.replace(/^0x[0-9A-F]+ /, '');
    counts[name] = (counts[name] ?? 0) + 1;
  }
  return counts;
}

test('the wheel steps a knob once a notch, and a vertical drag once each 10 px, the way it turns', async () => {
  const down = await areaBox(page, 'Smerove_vyvazeni_ovl', 0);  // the trim's left (down) half
  const cases = [
    // what is done, over the down half of the rudder trim, and the key events it sends
    { what: 'three notches up', wheel: -300, sends: { 'rudder trim right': 3 } },
    { what: 'two notches down', wheel: 200, sends: { 'rudder trim left': 2 } },
    { what: 'half a notch, twice', wheel: 50, twice: true, sends: { 'rudder trim left': 1 } },
    { what: 'a drag 35 px up', drag: -35, sends: { 'rudder trim left': 1, 'rudder trim right': 3 } },
    { what: 'a drag 25 px down', drag: 25, sends: { 'rudder trim left': 3 } },
  ];
  for (const c of cases) {
    const from = (await logged(page)).length;
    await page.mouse.move(down.cx, down.cy);
    if (c.wheel) {
      await page.mouse.wheel(0, c.wheel);
      if (c.twice) await page.mouse.wheel(0, c.wheel);
    } else {
      // The press answers once; the drag lets go of the hold, so nothing repeats after it.
      await page.mouse.down();
      await page.mouse.move(down.cx, down.cy + c.drag, { steps: 8 });
      await page.mouse.up();
    }
    await step(page, 18);
    assert.deepEqual(counted(await logged(page), from), c.sends, c.what);
  }
  assert.deepEqual(problems, []);
});

// Two fingers, as the touch screen reports them.
// A touchStart lists every finger down; a touchEnd the fingers lifted.
const fingers = (type, points) => touch.send('Input.dispatchTouchEvent', {
  type, touchPoints: points.map(({ x, y, id }) => ({ x, y, id, radiusX: 2, radiusY: 2, force: 1 })) });

const gaugeState = (on, name) => on.evaluate((name) => {
  const c = window.cockpit;
  return JSON.stringify(c.states[c.layout.gauges.find((g) => g.name === name).id]);
}, name);

test('two fingers hold two knobs at once, each let go on its own', async () => {
  const altimeter = await areaBox(page, 'Vyskomer', 0);
  const heading = await areaBox(page, 'Gyrokompas', 0);
  const moved = async () => {
    const before = [await gaugeState(page, 'Vyskomer'), await gaugeState(page, 'Gyrokompas')];
    await step(page, 18);
    return [before[0] !== await gaugeState(page, 'Vyskomer'), before[1] !== await gaugeState(page, 'Gyrokompas')];
  };
  const a = { x: altimeter.cx, y: altimeter.cy, id: 0 }, h = { x: heading.cx, y: heading.cy, id: 1 };
  await fingers('touchStart', [a]);
  await fingers('touchStart', [a, h]);
  await step(page, 18);  // past the moment before a held knob repeats
  assert.deepEqual(await moved(), [true, true], 'both knobs turn while held');
  // The first finger lifts; the second still holds.
  await fingers('touchEnd', [a]);
  assert.deepEqual(await moved(), [false, true], 'only the knob still held turns');
  await fingers('touchEnd', [h]);
  assert.deepEqual(await moved(), [false, false], 'nothing turns once both are let go');
});

test('a hot spot without a tooltip shows its outline and its gauge\'s name, on hover and on a long press', async () => {
  const shown = () => page.evaluate(() => {
    const tip = document.getElementById('tooltip'), outline = document.getElementById('outline');
    const r = outline.getBoundingClientRect();
    return { text: tip.hidden ? null : tip.textContent, outline: outline.hidden ? null : [r.left, r.top, r.width, r.height] };
  });
  // The canopy's handle, at the main panel's right edge (scrolled to, at this scale): the
  // modules give it neither a tooltip nor a help id.
  await page.evaluate(() => { document.getElementById('screen-area').scrollLeft = 1e6; });
  const handle = await areaBox(page, 'ExitOpen', 0);
  const near = (outline) => outline && [handle.x, handle.y, handle.w, handle.h].every((v, i) => Math.abs(outline[i] - v) < 1.5);

  await page.mouse.move(handle.cx, handle.cy);
  await page.locator('#outline:not([hidden])').waitFor();
  let seen = await shown();
  assert.equal(seen.text, 'ExitOpen');
  assert.ok(near(seen.outline), `the outline is not the handle's: ${seen.outline} (${JSON.stringify(handle)})`);

  // A gauge with a tooltip shows that, and no outline.
  const altimeter = await areaBox(page, 'Vyskomer', 0);
  await page.mouse.move(altimeter.cx, altimeter.y - 30);
  await page.waitForFunction(() => !document.getElementById('tooltip').hidden && document.getElementById('outline').hidden);
  assert.notEqual((await shown()).text, 'Vyskomer');
  await page.mouse.move(1, 1);
  await page.locator('#tooltip[hidden]').waitFor({ state: 'attached' });

  // A finger resting on it shows the same; lifted, it goes.
  await fingers('touchStart', [{ x: handle.cx, y: handle.cy, id: 0 }]);
  await page.locator('#outline:not([hidden])').waitFor();
  seen = await shown();
  assert.equal(seen.text, 'ExitOpen');
  assert.ok(near(seen.outline));
  await fingers('touchEnd', [{ x: handle.cx, y: handle.cy, id: 0 }]);
  await page.locator('#outline[hidden]').waitFor({ state: 'attached' });
  await page.evaluate(() => { document.getElementById('screen-area').scrollLeft = 0; });
  await step(page);
});

test('a target smaller than a fingertip is reached within 24 px, never through a nearer neighbour', async () => {
  const { page: phone } = await openCockpit(browser.context, server.url, { query: '' });
  try {
    await phone.setViewportSize({ width: 390, height: 844 });
    await phone.waitForFunction(() => innerWidth === 390);
    // A double tap never zooms the page (what the root allows, nothing below it may exceed).
    assert.equal(await phone.evaluate(() => getComputedStyle(document.documentElement).touchAction), 'manipulation');
    await phone.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const left = await areaBox(phone, 'Panel_spinace', 0), right = await areaBox(phone, 'Panel_stred', 0);
    assert.ok(left.w < 24 && left.h < 24, `the window button is not small here (${left.w} × ${left.h})`);
    const gap = right.x - (left.x + left.w);
    const openAtFirst = await phone.evaluate(() => [...window.cockpit.open]);
    const cases = [
      // where the finger lands, and the window it opens or closes
      { what: '9 px left of the switch panel\'s button', x: left.cx - 9, y: left.cy, toggles: [1] },
      { what: '9 px below it', x: left.cx, y: left.cy + 9, toggles: [1] },
      { what: 'just right of it, nearer it than its neighbour', x: left.x + left.w + gap * 0.3, y: left.cy, toggles: [1] },
      { what: 'just left of the centre panel\'s button', x: right.x - gap * 0.3, y: right.cy, toggles: [2] },
      { what: '14 px above the button: beyond its zone', x: left.cx, y: left.cy - 14, toggles: [] },
    ];
    for (const c of cases) {
      const before = await phone.evaluate(() => [...window.cockpit.open]);
      await phone.mouse.click(c.x, c.y);
      await step(phone);
      const after = await phone.evaluate(() => [...window.cockpit.open]);
      const toggled = [...new Set([...before, ...after])].filter((w) => before.includes(w) !== after.includes(w));
      assert.deepEqual(toggled, c.toggles, c.what);
    }
    // The windows as they were, for the tests after.
    for (const [number, button] of [[1, left], [2, right]]) {
      const open = await phone.evaluate((n) => window.cockpit.open.has(n), number);
      if (open !== openAtFirst.includes(number)) await phone.mouse.click(button.cx, button.cy);
    }
    await step(phone);
  } finally {
    await phone.close();
  }
});

// --- The keyboard ---------------------------------------------------------------------------

const focused = (on) => on.evaluate(() => {
  const e = document.activeElement;
  const style = getComputedStyle(e);
  return { html: e.outerHTML.slice(0, 120), gauge: e.dataset.gauge === undefined ? null : Number(e.dataset.gauge), label: e.getAttribute('aria-label'),
           role: e.getAttribute('role'), ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
});

test('Tab reaches every gauge of the open windows in panel order, each named, with a focus ring', async () => {
  const expected = await page.evaluate(() => {
    const c = window.cockpit;
    return c.layout.windows.filter((w) => c.open.has(w.number)).flatMap((w) => w.gauges);
  });
  await page.bringToFront();  // focus is for the tab in front
  await page.focus('#screen-area');  // Tab goes on from the cockpit's start
  const seen = [];
  for (let i = 0; i < expected.length; ++i) {
    await page.keyboard.press('Tab');
    const now = await focused(page);
    assert.ok(now.ring, `gauge ${now.gauge} has no visible focus ring: ${now.html}`);
    assert.ok(now.label, `gauge ${now.gauge} has no name`);
    seen.push(now.gauge);
  }
  assert.deepEqual(seen, expected);
  // Its name and value read out: the altimeter says what its tooltip says.
  await page.focus('[data-gauge="4"]');
  await page.waitForFunction(() => /^Vyskomer: .+/.test(document.activeElement.getAttribute('aria-label')));
});

test('the arrows step a focused knob, Enter and Space click a gauge\'s main area', async () => {
  const trim = await page.evaluate(() => window.cockpit.layout.gauges.find((g) => g.name === 'Smerove_vyvazeni_ovl').id);
  await page.focus(`[data-gauge="${trim}"]`);
  assert.equal((await focused(page)).role, 'slider');
  const from = (await logged(page)).length;
  for (const key of ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowDown']) await page.keyboard.press(key);
  await step(page, 18);
  assert.deepEqual(counted(await logged(page), from), { 'rudder trim right': 3, 'rudder trim left': 1 });

  // The altimeter's knob turns its setting; the read-out follows.
  await page.focus('[data-gauge="4"]');
  await page.waitForFunction(() => /^Vyskomer: .+/.test(document.activeElement.getAttribute('aria-label')));
  const before = await gaugeState(page, 'Vyskomer');
  await page.keyboard.press('ArrowUp');
  await step(page);
  assert.notEqual(await gaugeState(page, 'Vyskomer'), before, 'the knob did not turn');

  // The window buttons: Enter opens the switch panel, Space closes it again.
  const button = await page.evaluate(() => window.cockpit.layout.gauges.find((g) => g.name === 'Panel_spinace').id);
  await page.focus(`[data-gauge="${button}"]`);
  assert.equal((await focused(page)).role, 'button');
  const wasOpen = await page.evaluate(() => window.cockpit.open.has(1));
  await page.keyboard.press('Enter');
  await step(page);
  assert.equal(await page.evaluate(() => window.cockpit.open.has(1)), !wasOpen);
  await page.keyboard.press(' ');
  await step(page);
  assert.equal(await page.evaluate(() => window.cockpit.open.has(1)), wasOpen);
  assert.deepEqual(problems, []);
});
