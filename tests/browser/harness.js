// Starting `panelhost serve` and Debian's Chromium for the tests and the figures.
// PANELHOST is the host to run (a 32-bit one may need PANEL_EMULATOR, e.g. "qemu-i386 -L /"),
// PANEL_MODULES where its modules are, PANEL_CONFIG the panel (default: the shipped one).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const panelhost = process.env.PANELHOST ?? path.join(root, 'build/native/host/panelhost');
export const modules = process.env.PANEL_MODULES ?? path.join(root, 'build/native');
export const panelConfig = process.env.PANEL_CONFIG ?? path.join(root, 'panel/panel.cfg');
const emulator = (process.env.PANEL_EMULATOR ?? '').split(/[ ;]+/).filter(Boolean);

// Every wait is for a condition; this only bounds how long a wait that never comes true
// holds the run (one busy core under qemu-i386 flies a reset to cruise in well under it).
export const SAFETY_NET = 240000;

// A server on a free loopback port; resolves once it prints its address. The tests start it
// with --frozen: its cockpit updates only when they step it. `panel` and `modulesDir` for a
// panel of a test's own; `prefix` runs it under another command (prlimit), with `env` added.
export async function startServer(extra = [], { panel = panelConfig, modulesDir = modules, prefix = [], env = {} } = {}) {
  // A free port, unless the test names one (a server started again where its pages look for it).
  const port = extra.includes('--port') ? [] : ['--port', '0'];
  const command = [...prefix, ...emulator, panelhost, 'serve', '--modules', modulesDir, ...port, ...extra, panel];
  const child = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address within ${SAFETY_NET / 1000} s:\n${output}`)), SAFETY_NET);
    const take = (chunk) => {
      output += chunk;
      const found = output.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    child.on('exit', (code) => reject(new Error(`panelhost serve ended (${code}):\n${output}`)));
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    url,
    port: Number(new URL(url).port),
    child,
    output: () => output,
    alive: () => child.exitCode === null && child.signalCode === null,
    // Ctrl-C, as a user stops it; resolves with how it ended.
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGINT');
      return exited;
    },
  };
}

// Chromium with a fresh profile, showing pages at this device scale.
export async function launchBrowser({ deviceScaleFactor = 1, width = 1700, height = 1300 } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'cockpit-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width, height },
    deviceScaleFactor,
  });
  context.setDefaultTimeout(SAFETY_NET);
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page showing the cockpit, once its first full state is drawn and its bitmaps are in;
// at a fixed scale unless a query of its own is given ('' fits the cockpit to the page).
export async function openCockpit(context, url, { scale = 1, query = `scale=${scale}` } = {}) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  page.on("response", (r) => { if (r.status() >= 400) problems.push(`${r.status()} ${r.url()}`); });
  await page.goto(query ? `${url}?${query}` : url);
  // Every element has a state once the first full state is in.
  await page.waitForFunction(() => {
    const c = window.cockpit;
    return c?.layout && c.states.length === c.layout.gauges.length &&
           c.states.every((elements) => elements.every((state) => state.f !== undefined));
  });
  await settle(page);
  return { page, problems };
}

// Until the page has drawn the last state it was told, with every bitmap asked for in.
export async function settle(page) {
  await page.waitForFunction(() => {
    const c = window.cockpit;
    return c.drawnCycle === c.cycle && !c.frameAsked && window.cockpitBitmapsSettled() && c.textFaceSettled;
  });
}

// Runs `cycles` update cycles of the frozen cockpit, and waits until the page has been
// told the cycle they reach and has drawn it. What the page sent before (a press, a reset)
// the server takes first: a step waits for a reset to cruise to be flown.
export async function step(page, cycles = 1) {
  const reached = await page.evaluate((n) => {
    window.cockpit.socket.send(JSON.stringify({ type: 'step', cycles: n }));
    return window.cockpit.cycle + n;
  }, cycles);
  await page.waitForFunction((cycle) => window.cockpit.cycle >= cycle, reached);
  await settle(page);
}

// Where on the screen a gauge's child area (list order, from 0) is, in CSS pixels: its box
// and its centre.
export async function areaBox(on, name, child) {
  const [ax, ay, aw, ah] = await on.evaluate(({ name, child }) => window.cockpit.layout.gauges
    .find((g) => g.name === name).areas.filter((a) => a.kind === 'child')[child].box, { name, child });
  const from = await screenPoint(on, name, ax, ay), to = await screenPoint(on, name, ax + aw, ay + ah);
  const w = to.x - from.x, h = to.y - from.y;
  return { x: from.x, y: from.y, w, h, cx: from.x + w / 2, cy: from.y + h / 2 };
}

// Where on the screen a gauge point (in its own pixels) is.
export async function screenPoint(on, name, x, y) {
  return on.evaluate(({ name, x, y }) => {
    const c = window.cockpit;
    const gauge = c.layout.gauges.find((g) => g.name === name);
    const own = gauge.own, size = gauge.size ?? own;
    const entry = c.windows.get(gauge.window);
    const rect = entry.box.getBoundingClientRect();
    const k = rect.width / entry.window.width;
    return { x: rect.left + (gauge.x + (x * size[0]) / own[0]) * k, y: rect.top + (gauge.y + (y * size[1]) / own[1]) * k };
  }, { name, x, y });
}

// How far the page may differ from the host's picture of the same state: canvas and cairo
// filter rotated and scaled bitmaps a little differently and rasterise text in their own
// ways, so a few pixels at the edges of needles and digits differ; a wrong bitmap, a
// misplaced or unturned needle, a missing mask or a wrong colour key differs far more.
const MEAN_DIFFERENCE = 1.5;     // mean absolute difference per channel, of 255
const PIXELS_FAR_OFF = 0.005;    // share of pixels whose largest channel difference is over 64

// The page's window (its still picture and every gauge's moving canvas over it, as the
// page stacks them) beside the host's picture of it, over the whole window or one gauge's box.
export async function compareWithHost(page, number, gaugeName) {
  return page.evaluate(async ({ number, gaugeName }) => {
    const c = window.cockpit;
    const entry = c.windows.get(number);
    const { width, height } = entry.window;
    const page = new OffscreenCanvas(width, height);
    const pctx = page.getContext('2d');
    pctx.drawImage(entry.still, 0, 0, width, height);
    // Each gauge's canvas over the box its CSS gives it.
    const k = parseFloat(entry.still.style.width) / width;
    for (const { canvas } of entry.moving.values()) {
      const [x, y, w, h] = ['left', 'top', 'width', 'height'].map((side) => parseFloat(canvas.style[side]) / k);
      if (canvas.width && canvas.height) pctx.drawImage(canvas, x, y, w, h);
    }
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

export function assertLikeHost(result, what) {
  if (process.env.SHOW_PARITY) console.log(what, result);
  assert.ok(result.mean <= MEAN_DIFFERENCE && result.farOff <= PIXELS_FAR_OFF,
    `${what}: the page differs from the host's picture (mean ${result.mean.toFixed(2)}, ` +
    `far off ${(result.farOff * 100).toFixed(2)} %)`);
}

