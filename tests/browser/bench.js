// Figures of the live cockpit (not a test; it fails on nothing but errors):
//   click-to-pixel latency in Chromium (median, 99th percentile): from the pointer going
//     down on the battery switch to the first frame whose pixels show its lever moved;
//   the page's main-thread time per update in the aircraft's cruise (reset to Cruise as a
//     user does, settled a minute, then traced in Chromium for 30 s at device pixel ratio 1):
//     the CPU time of the renderer main thread's tasks over the state messages the page took;
//   updates delivered a second to each of 10 pages;
//   the server's CPU time per update cycle with 1 and with 10 pages connected, flying.
// Runs the host given by PANELHOST / PANEL_MODULES / PANEL_EMULATOR (serving the page in
// PANEL_WEB if given); prints one table row.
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
      const rect = c.windows.get(g.window).box.getBoundingClientRect();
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
      const entry = c.windows.get(gauge.window);
      const { canvas } = entry.moving.get(gauge.id);
      const ctx = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d', { willReadFrequently: true });
      const pixels = () => {
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        ctx.drawImage(canvas, 0, 0);
        return ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      };
      const [w, h] = gauge.size;
      // A click that changes nothing within two seconds counts as lost (null).
      window.measure = () => new Promise((resolve) => {
        const before = pixels();
        const started = performance.now();
        let down = null;
        entry.box.addEventListener('pointerdown', (event) => { down = event.timeStamp; }, { once: true });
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
        const rect = entry.box.getBoundingClientRect(), k = rect.width / entry.window.width;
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

// The page's main thread in cruise, from a Chromium trace: the CPU time of the renderer
// main thread's tasks (each counted once, outermost; the thread's own time, so that other
// work on the machine does not count), over the state messages that came meanwhile; and
// how it divides into taking the messages, the frames they ask for (drawing, style,
// layout, paint, commit) and the rest (garbage collection, timers).
async function pageInCruise(url, seconds) {
  const browser = await launchBrowser();
  try {
    const { page } = await openCockpit(browser.context, url);
    await page.evaluate(() => {
      window.stateMessages = 0;
      // Counted without parsing them again: the page's own work is what is measured.
      window.cockpit.socket.addEventListener('message', (event) => {
        if (event.data.includes('"type":"state"')) ++window.stateMessages;
      });
      window.cockpit.socket.send(JSON.stringify({ type: 'reset', to: 'cruise' }));
    });
    // Flown up to cruise, then a minute for the opened windows and temperatures to settle.
    await page.waitForFunction(() => window.cockpit.cycle > 0 && window.stateMessages > 0);
    await page.waitForTimeout(60000);
    const cdp = await browser.context.newCDPSession(page);
    const events = [];
    cdp.on('Tracing.dataCollected', (data) => events.push(...data.value));
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    const before = await page.evaluate(() => window.stateMessages);
    await cdp.send('Tracing.start', { categories: 'toplevel,benchmark', transferMode: 'ReportEvents' });
    await page.waitForTimeout(seconds * 1000);
    const messages = (await page.evaluate(() => window.stateMessages)) - before;
    await cdp.send('Tracing.end');
    await complete;
    const mainThreads = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' &&
                                                   e.args?.name === 'CrRendererMain').map((e) => `${e.pid}/${e.tid}`));
    // A task run by the thread's scheduler, named as this Chromium names it; a frame; a
    // message from the socket.
    const isTask = (e) => e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask';
    const threads = new Map();
    for (const e of events) {
      const thread = `${e.pid}/${e.tid}`;
      if (e.ph !== 'X' || !mainThreads.has(thread)) continue;
      if (!threads.has(thread)) threads.set(thread, []);
      threads.get(thread).push(e);
    }
    let busiest = { total: 0 };  // the page's renderer: the busiest
    for (const list of threads.values()) {
      list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
      const spent = { total: 0, messages: 0, frames: 0, other: 0 };
      let task = null;
      const close = () => {
        if (!task) return;
        const ms = (task.tdur ?? task.dur) / 1000;
        spent.total += ms;
        spent[task.kind] += ms;
      };
      for (const e of list) {
        if (task && e.ts < task.ts + task.dur) {  // within the task
          if (e.name === 'ProxyMain::BeginMainFrame') task.kind = 'frames';
          else if (e.name === 'SimpleWatcher::OnHandleReady' && task.kind === 'other') task.kind = 'messages';
          continue;
        }
        if (!isTask(e)) continue;
        close();
        task = { ts: e.ts, dur: e.dur, tdur: e.tdur, kind: 'other' };
      }
      close();
      if (spent.total > busiest.total) busiest = spent;
    }
    const per = (ms) => (messages ? ms / messages : 0);
    return { perUpdate: per(busiest.total), messagesPart: per(busiest.messages), framesPart: per(busiest.frames),
             otherPart: per(busiest.other), messages, seconds };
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

// PANEL_WEB serves another copy of the page (to compare two in one sitting).
const server = await startServer(process.env.PANEL_WEB ? ['--web', process.env.PANEL_WEB] : []);
try {
  const latencies = await clickToPixel(server.url);
  const cruise = await pageInCruise(server.url, 30);
  const one = await pages(server.url, 1, 8, server.child.pid);
  const ten = await pages(server.url, 10, 8, server.child.pid);
  const ms = (x) => `${x.toFixed(1)} ms`;
  const part = (x) => x.toFixed(2);
  console.log('| host | click-to-pixel median | 99th percentile | page main thread per state message in cruise ' +
              '(taking it + its frame + the rest; messages a second) | updates a second to each of 10 pages | ' +
              'server CPU per update, 1 page | 10 pages |');
  console.log(`| ${label} | ${ms(percentile(latencies, 50))} | ${ms(percentile(latencies, 99))} | ` +
              `${part(cruise.perUpdate)} ms (${part(cruise.messagesPart)} + ${part(cruise.framesPart)} + ` +
              `${part(cruise.otherPart)}; ${(cruise.messages / cruise.seconds).toFixed(1)}) | ` +
              `${ten.perSecond.toFixed(1)} | ${ms(one.cpuPerUpdate)} | ${ms(ten.cpuPerUpdate)} |`);
} finally {
  await server.stop();
}
