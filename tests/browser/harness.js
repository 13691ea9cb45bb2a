// Starting `panelhost serve` and Debian's Chromium for the tests and the figures.
// PANELHOST is the host to run (a 32-bit one may need PANEL_EMULATOR, e.g. "qemu-i386 -L /"),
// PANEL_MODULES where its modules are, PANEL_CONFIG the panel (default: the shipped one).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const panelhost = process.env.PANELHOST ?? path.join(root, 'build/native/host/panelhost');
export const modules = process.env.PANEL_MODULES ?? path.join(root, 'build/native');
export const panelConfig = process.env.PANEL_CONFIG ?? path.join(root, 'panel/panel.cfg');
const emulator = (process.env.PANEL_EMULATOR ?? '').split(/[ ;]+/).filter(Boolean);

// A server on a free loopback port; resolves once it prints its address.
export async function startServer(extra = []) {
  const command = [...emulator, panelhost, 'serve', '--modules', modules, '--port', '0', ...extra, panelConfig];
  const child = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address within 60 s:\n${output}`)), 60000);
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
  child.stderr.on('data', (chunk) => { output += chunk; });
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
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page showing the cockpit, once its first full state is drawn and its bitmaps are in.
export async function openCockpit(context, url, { scale = 1 } = {}) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  page.on("response", (r) => { if (r.status() >= 400) problems.push(`${r.status()} ${r.url()}`); });
  await page.goto(`${url}?scale=${scale}`);
  await settle(page);
  return { page, problems };
}

// Waits for `cycles` more update cycles (at the default 18 a second), then until the page
// has drawn the last state it was told, with every bitmap asked for in.
export async function settle(page, cycles = 0) {
  if (cycles > 0) await page.waitForTimeout(Math.ceil((cycles * 1000) / 18));
  await page.waitForFunction(() => {
    const c = window.cockpit;
    return c && c.layout && c.cycle > 0 && c.drawnCycle === c.cycle && !c.frameAsked &&
           window.cockpitBitmapsSettled?.() && document.fonts.status === 'loaded';
  }, null, { timeout: 30000 });
}

export function send(page, message) {
  return page.evaluate((m) => window.cockpit.socket.send(JSON.stringify(m)), message);
}
