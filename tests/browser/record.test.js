// A session saved as a test: a page session on a frozen `panelhost serve` flying JSBSim (clicks,
// a hold, wheel notches, pause, the time of day, the dimmer, a window drawn out of a cycle, a
// reset, the stick and throttle from the keyboard)
// is recorded, saved, and replayed by `panelhost run`: every token ends as the server's,
// and every window is drawn pixel for pixel as the server draws it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startServer, launchBrowser, openCockpit, step, areaBox, panelhost, modules } from './harness.js';

const emulator = (process.env.PANEL_EMULATOR ?? '').split(/[ ;]+/).filter(Boolean);
let server, browser, page, problems, folder;

before(async () => {
  server = await startServer(['--frozen']);
  browser = await launchBrowser();
  ({ page, problems } = await openCockpit(browser.context, server.url));
  folder = mkdtempSync(path.join(tmpdir(), 'recorded-session-'));
});

after(async () => {
  await browser?.close();
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
  if (folder && !process.env.KEEP) rmSync(folder, { recursive: true, force: true });
});

async function clickArea(name, child, button = 'left') {
  const { cx, cy } = await areaBox(page, name, child);
  await page.mouse.click(cx, cy, { button });
}

// Sends a message on the page's socket and resolves with the server's answer (or error).
function reply(message) {
  return page.evaluate((message) => new Promise((resolve) => {
    const socket = window.cockpit.socket;
    const listen = (event) => {
      const answer = JSON.parse(event.data);
      if (!['error', 'recording', 'recorded', 'tooltip'].includes(answer.type)) return;
      socket.removeEventListener('message', listen);
      resolve(answer);
    };
    socket.addEventListener('message', listen);
    socket.send(JSON.stringify(message));
  }), message);
}

// Until the page has sent every move of the hands; a step sent after them is taken after them.
async function handsSent() {
  await page.waitForFunction(() => !window.cockpit.flying.waiting);
}

function run(scenario, pictures) {
  const file = path.join(folder, 'session.scenario');
  writeFileSync(file, scenario);
  const command = [...emulator, panelhost, 'run', '--modules', modules, ...(pictures ? ['--pictures', pictures] : []), file];
  return spawnSync(command[0], command.slice(1), { encoding: 'utf8' });
}

test('a recorded page session replays under panelhost run to the same tokens and the same pictures', async () => {
  // Before a reset: gone from the session, which begins again where the reset starts it.
  await clickArea('Panel_spinace', 0);
  await step(page, 2);
  await clickArea('Spinac_radio', 0);
  await step(page, 3);
  await page.click('#reset-cold');
  await step(page, 1);
  await page.waitForFunction(() => !window.cockpit.open.has(1));

  // Before the recording: how the cockpit comes to where it begins.
  await clickArea('Panel_spinace', 0);
  await step(page, 2);
  await page.click('#record');
  await page.waitForFunction(() => document.getElementById('record').textContent === 'Stop and save');

  for (const name of ['Spinac_hlavni', 'Spinac_baterie', 'Spinac_osvetleni']) {
    await clickArea(name, 0);
    await step(page, 3);
  }
  await page.fill('#time', '21:40');
  await page.click('#time-form button');
  await step(page, 2);
  await page.locator('#dimmer').fill('100');
  await page.waitForFunction(() => window.cockpit.controls.dimmer === 100);
  // The pilot's hands from the keyboard: the throttle opened two steps, the stick held forward.
  await page.locator('#screen-area').focus();
  for (let press = 0; press < 2; ++press) await page.keyboard.press('PageUp');
  await handsSent();
  await step(page, 3);
  await page.keyboard.down('ArrowUp');
  await handsSent();
  await step(page, 6);
  await page.keyboard.up('ArrowUp');
  await handsSent();
  await step(page, 6);
  // The centre panel opened, and drawn before the next cycle: its gauges update out of a cycle.
  // (A tooltip's answer comes after the press is taken.)
  await clickArea('Panel_stred', 0);
  await reply({ type: 'tooltip', g: 0, x: 0, y: 0 });
  await page.evaluate(() => fetch('picture/2.png').then((r) => r.blob()));
  await step(page, 1);
  // A hold on the throttle, repeating over 40 cycles; the wheel on the rudder trim.
  const throttle = await areaBox(page, 'Plyn', 0);
  await page.mouse.move(throttle.cx, throttle.cy);
  await page.mouse.down();
  await step(page, 40);
  await page.mouse.up();
  await step(page, 5);
  const trim = await areaBox(page, 'Smerove_vyvazeni_ovl', 1);
  await page.mouse.move(trim.cx, trim.cy);
  await page.mouse.wheel(0, -300);
  await step(page, 4);
  await clickArea('Hodiny', 1, 'right');
  await page.click('#pause');
  await step(page, 30);
  await page.click('#pause');
  await step(page, 25);

  const saved = page.waitForEvent('download');
  await page.click('#record');
  await page.waitForFunction(() => window.cockpit.recorded !== null);
  assert.equal((await saved).suggestedFilename(), 'session.scenario');
  const scenario = await page.evaluate(() => window.cockpit.recorded);
  assert.equal(await page.locator('#record').textContent(), 'Record');

  // The inputs, each after the cycles it came after; the repeats of the hold among them.
  assert.ok(!scenario.includes('Spinac_radio'), 'an input from before the reset is in the session');
  for (const line of ['click Panel_spinace 0 left', 'click Spinac_baterie 0 left', 'time 21.666666666666668',
                      'dimmer 100', 'update opened', 'click Hodiny 1 right', 'pause', 'resume', 'light clock'])
    assert.ok(scenario.split('\n').includes(line), `no line "${line}" in the session:\n${scenario}`);
  assert.ok(scenario.indexOf('# the recording') > scenario.indexOf('click Panel_spinace 0 left'));
  assert.ok(scenario.match(/^click Plyn 0 left$/gm).length >= 5, 'the hold\'s repeats are not in the session');
  assert.equal(scenario.match(/^click Smerove_vyvazeni_ovl \d left$/gm)?.length, 3);
  assert.ok(/^throttle 0\.\d+$/m.test(scenario) && /^stick pitch 0\.5 roll 0 rudder 0$/m.test(scenario) &&
    /^stick pitch 0 roll 0 rudder 0$/m.test(scenario),
    `the stick and throttle are not in the session:\n${scenario}`);

  const pictures = path.join(folder, 'pictures');
  const replay = run(scenario, pictures);
  assert.equal(replay.status, 0, `the replay failed:\n${replay.stdout}${replay.stderr}`);
  const held = Number(replay.stdout.match(/passed, (\d+) expectations held/)[1]);
  assert.ok(held > 30, `only ${held} tokens checked`);

  // Each window as the replay drew it, beside the server's picture of it: the same pixels.
  const windows = await page.evaluate(() => window.cockpit.layout.windows.map((w) => w.number));
  for (const [i, number] of windows.entries()) {
    const file = path.join(pictures, `${String(i + 1).padStart(2, '0')}-window-${number}.png`);
    const replayed = readFileSync(file).toString('base64');
    const differing = await page.evaluate(async ({ number, replayed }) => {
      const decode = async (blob) => {
        const bitmap = await createImageBitmap(blob);
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const ctx = canvas.getContext('2d');
        ctx.drawImage(bitmap, 0, 0);
        return ctx.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const served = await decode(await (await fetch(`picture/${number}.png`)).blob());
      const bytes = Uint8Array.from(atob(replayed), (ch) => ch.charCodeAt(0));
      const drawn = await decode(new Blob([bytes], { type: 'image/png' }));
      if (served.width !== drawn.width || served.height !== drawn.height) return -1;
      let count = 0;
      for (let p = 0; p < served.data.length; p += 4)
        if (served.data.subarray(p, p + 4).some((v, k) => v !== drawn.data[p + k])) ++count;
      return count;
    }, { number, replayed });
    assert.equal(differing, 0, `window ${number}: ${differing} pixels differ from the server's picture`);
  }

  // The checks catch a session that went otherwise: without the battery, or with the hold
  // let go one repeat early.
  const cases = [
    { what: 'the battery switch left out', edit: (s) => s.replace(/^click Spinac_baterie 0 left\n/m, '') },
    { what: 'the hold one repeat short', edit: (s) => s.replace(/(^click Plyn 0 left\n)(?![\s\S]*^click Plyn)/m, '') },
  ];
  for (const c of cases) {
    const edited = c.edit(scenario);
    assert.notEqual(edited, scenario, c.what);
    const wrong = run(edited);
    assert.equal(wrong.status, 1, `${c.what}: the replay passed`);
    assert.match(wrong.stderr, /session\.scenario:\d+: expected token \d+/, c.what);
  }
  assert.deepEqual(problems, []);
});

test('a recording cannot be saved before it starts, and a reset starts it again at the reset', async () => {
  assert.match((await reply({ type: 'record', action: 'save' })).message, /no recording was started/);
  assert.match((await reply({ type: 'record', action: 'rewind' })).message, /"start" or "save"/);
  assert.equal((await reply({ type: 'record', action: 'start' })).type, 'recording');
  await clickArea('Panel_spinace', 0);
  await page.click('#reset-cold');
  await step(page, 3);
  const saved = await reply({ type: 'record', action: 'save' });
  assert.equal(saved.type, 'recorded');
  assert.ok(!saved.scenario.includes('click '), `a click from before the reset is in the session:\n${saved.scenario}`);
  assert.match(saved.scenario, /# the recording, from update cycle 0 of this start\n/);
  const replay = run(saved.scenario);
  assert.equal(replay.status, 0, `the replay failed:\n${replay.stdout}${replay.stderr}`);
});
