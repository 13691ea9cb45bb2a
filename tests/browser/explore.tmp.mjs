import { startServer, launchBrowser, openCockpit } from './harness.js';
const server = await startServer();
try {
  const { context, close } = await launchBrowser();
  try {
    const { page, problems } = await openCockpit(context, server.url);
    await page.screenshot({ path: '/tmp/cockpit-shot.png', fullPage: true });
    console.log('problems', problems);
    console.log(await page.evaluate(() => [...document.querySelectorAll('canvas')].map(c => `${c.width}x${c.height} ${c.style.width}`).join(' | ')));
  } finally { await close(); }
} finally { console.log(await server.stop()); }
