// Figures of the live cockpit (not a test; it fails on nothing but errors):
//   click-to-pixel latency in Chromium (median, 99th percentile): from the pointer going
//     down on the battery switch to the first frame whose pixels show its lever moved;
//   updates delivered a second to each of 10 pages;
//   the server's CPU time per update cycle with 1 and with 10 pages connected.
// Runs the host given by PANELHOST / PANEL_MODULES / PANEL_EMULATOR; prints one table row.
//   node bench.js LABEL [CLICKS]
import { readFileSync } from 'node:fs';
import WebSocket from 'ws';
import { startServer, launchBrowser, openCockpit } from './harness.js';

const label = process.argv[2] ?? 'host';
const clicks = Number(process.argv[3] ?? 100);

// CPU seconds the process has used (user and system), from /proc.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;  // utime, stime in clock ticks
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function clickToPixel(url) {
  const browser = await launchBrowser();
  try {
    const { page } = await openCockpit(browser.context, url);
    // The switch panel opened with its button first.
    const button = await page.evaluate(() => {
      const c = window.cockpit, g = c.layout.gauges.find((g) => g.name === 'Panel_spinace');
      const rect = c.windows.get(g.window).moving.getBoundingClientRect();
      return { x: rect.left + g.x + g.size[0] / 2, y: rect.top + g.y + g.size[1] / 2 };
    });
    await page.mouse.click(button.x, button.y);
    await page.waitForFunction(() => window.cockpit.open.has(1));
    await page.waitForTimeout(500);
    // In the page: the time the pointer goes down, and the first frame after it whose
    // pixels in the key's box differ from those before.
    await page.evaluate(() => {
      const c = window.cockpit;
      const gauge = c.layout.gauges.find((g) => g.name === 'Spinac_baterie');
      const canvas = c.windows.get(gauge.window).moving;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      const [w, h] = gauge.size;
      const pixels = () => ctx.getImageData(gauge.x, gauge.y, w, h).data;
      // A click that changes nothing within two seconds counts as lost (null).
      window.measure = () => new Promise((resolve) => {
        const before = pixels();
        const started = performance.now();
        let down = null;
        canvas.addEventListener('pointerdown', (event) => { down = event.timeStamp; }, { once: true });
        const look = (now) => {
          if (down !== null) {
            const after = pixels();
            for (let i = 0; i < after.length; i += 4) {
              if (after[i] !== before[i] || after[i + 1] !== before[i + 1] || after[i + 2] !== before[i + 2]) {
                resolve(now - down);
                return;
              }
            }
          }
          if (now - started > 2000) resolve(null);
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      });
      window.keyPoint = (child) => {
        const area = gauge.areas.filter((a) => a.kind === 'child')[child];
        const rect = canvas.getBoundingClientRect(), k = rect.width / c.windows.get(gauge.window).window.width;
        return { x: rect.left + (gauge.x + ((area.box[0] + area.box[2] / 2) * w) / gauge.own[0]) * k,
                 y: rect.top + (gauge.y + ((area.box[1] + area.box[3] / 2) * h) / gauge.own[1]) * k };
      };
    });
    const latencies = [];
    for (let i = 0; i < clicks; ++i) {
      const point = await page.evaluate(() => window.keyPoint(0));
      await page.evaluate(() => { window.measured = window.measure(); });
      await page.mouse.click(point.x, point.y);
      latencies.push(await page.evaluate(() => window.measured));
      // At a random moment of the update period, as a pilot's clicks come.
      await page.waitForTimeout(100 + Math.random() * 1000 / 18);
    }
    const lost = latencies.filter((l) => l === null).length;
    if (lost) console.error(`${label}: ${lost} of ${clicks} clicks changed no pixel within 2 s`);
    return latencies.filter((l) => l !== null).sort((a, b) => a - b);
  } finally {
    await browser.close();
  }
}

// Pages watching the time of day, which changes every update; counts what each receives.
async function pages(url, count, seconds, pid) {
  const sockets = await Promise.all(Array.from({ length: count }, () => new Promise((resolve, reject) => {
    const ws = new WebSocket(url.replace('http', 'ws') + 'socket');
    ws.updates = 0;
    ws.cycles = [];
    ws.on('message', (data) => {
      const message = JSON.parse(data.toString());
      if (message.type === 'watch') ++ws.updates;
      if (message.type === 'state') ws.cycles.push(message.cycle);
    });
    ws.on('open', () => {
      ws.send(JSON.stringify({ type: 'watch', tokens: [557] }));
      resolve(ws);
    });
    ws.on('error', reject);
  })));
  await new Promise((resolve) => setTimeout(resolve, 1000));  // connected and settled
  for (const ws of sockets) ws.updates = 0;
  const cpuBefore = cpuSeconds(pid), start = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const cpu = cpuSeconds(pid) - cpuBefore, elapsed = (performance.now() - start) / 1000;
  const delivered = sockets.map((ws) => ws.updates / elapsed);
  for (const ws of sockets) ws.close();
  const updates = Math.max(...sockets.map((ws) => ws.updates));
  return { perSecond: Math.min(...delivered), cpuPerUpdate: (cpu / updates) * 1000 };
}

const server = await startServer();
try {
  const latencies = await clickToPixel(server.url);
  const one = await pages(server.url, 1, 8, server.child.pid);
  const ten = await pages(server.url, 10, 8, server.child.pid);
  const ms = (x) => `${x.toFixed(1)} ms`;
  console.log(`| ${label} | ${ms(percentile(latencies, 50))} | ${ms(percentile(latencies, 99))} | ` +
              `${ten.perSecond.toFixed(1)} | ${ms(one.cpuPerUpdate)} | ${ms(ten.cpuPerUpdate)} |`);
} finally {
  await server.stop();
}
