// The instructor's station (/instructor) beside a student's cockpit page, on one frozen
// cockpit: the instructor arms a vacuum failure; the student's attitude indicator runs down
// as the cockpit is stepped, and comes back after the repair; the student's page is told
// nothing of the failure, and may not fail anything itself. The gyro takes minutes of the
// aircraft's time to run down: flown by the host's own model, they are stepped four times
// faster than with JSBSim, whose lessons tests/instructor_test.cpp saves and replays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openCockpit, step } from './harness.js';

let server, browser, student, problems, instructor;

before(async () => {
  server = await startServer(['--frozen', '--flight', 'small']);
  browser = await launchBrowser();
  ({ page: student, problems } = await openCockpit(browser.context, server.url));
  // Every message the student's page is sent from now on.
  await student.evaluate(() => {
    window.heard = [];
    window.cockpit.socket.addEventListener('message', (event) => window.heard.push(event.data));
  });
  instructor = await browser.context.newPage();
  await instructor.goto(`${server.url}instructor`);
  await instructor.locator('#failures tr[data-name="vacuum"]').waitFor();
});

after(async () => {
  await browser?.close();
  const ended = await server?.stop();
  assert.equal(ended?.code, 0, `panelhost serve did not stop cleanly:\n${server?.output()}`);
});

// The attitude card's drawn rotation on the student's page.
const card = () => student.evaluate(() => {
  const c = window.cockpit;
  const gauge = c.layout.gauges.find((g) => g.name === 'Horizont');
  return c.states[gauge.id][1].a;
});
const stateOf = (name) => instructor.locator(`#failures tr[data-name="${name}"] td.state`).textContent();

// Steps the cockpit 20 s at a time until `holds` is true of the card, at most `most` times.
async function stepUntil(holds, most) {
  for (let i = 0; i < most; ++i) {
    if (holds(await card())) return true;
    await step(student, 18 * 20);
  }
  return holds(await card());
}

test('the instructor arms a vacuum failure; the student\'s attitude indicator runs down, and repair restores it', async () => {
  // In cruise, the gyro spun up and erect.
  await instructor.click('#reset-cruise');
  await step(student, 18);
  await instructor.locator('#reset-cruise.current').waitFor();
  const level = await card();

  await instructor.selectOption('#condition', 'after');
  await instructor.fill('#number', '5');
  await instructor.click('#failures tr[data-name="vacuum"] button:text("Arm")');
  await instructor.waitForFunction(() => document.querySelector('#failures tr[data-name="vacuum"] td.state').textContent === 'armed');
  await step(student, 18 * 6);
  await instructor.waitForFunction(() => document.querySelector('#failures tr[data-name="vacuum"] td.state').textContent === 'active');

  // Minutes of the aircraft's time: the gyro runs down and the card banks though the aircraft does not.
  assert.ok(await stepUntil((a) => Math.abs(a - level) > 5, 30), `the attitude card stayed at ${await card()} (level ${level})`);

  await instructor.click('#failures tr[data-name="vacuum"] button:text("Repair")');
  await instructor.waitForFunction(() => document.querySelector('#failures tr[data-name="vacuum"] td.state').textContent === 'none');
  assert.ok(await stepUntil((a) => Math.abs(a - level) < 1, 30), `the attitude card stayed at ${await card()} (level ${level})`);

  // Nothing of the failure reached the student's page; and it may not fail anything.
  const heard = await student.evaluate(() => window.heard);
  assert.ok(heard.length > 0);
  assert.ok(heard.every((text) => !text.includes('vacuum') && JSON.parse(text).type !== 'failures'),
    'the student\'s page was told of the failure');
  const refused = await student.evaluate(() => new Promise((resolve) => {
    const socket = window.cockpit.socket;
    const listen = (event) => {
      const message = JSON.parse(event.data);
      if (message.type !== 'error') return;
      socket.removeEventListener('message', listen);
      resolve(message.message);
    };
    socket.addEventListener('message', listen);
    socket.send(JSON.stringify({ type: 'fail', name: 'vacuum' }));
  }));
  assert.match(refused, /instructor/);
  assert.equal(await stateOf('vacuum'), 'none');
  assert.deepEqual(problems, []);
});

test('the lesson the station saves is the starting point and the failures, in the scenario language', async () => {
  await instructor.click('#failures tr[data-name="static"] button:text("Trigger")');
  await instructor.selectOption('#condition', 'above altitude');
  await instructor.fill('#number', '1500');
  await instructor.click('#failures tr[data-name="pitot"] button:text("Arm")');
  await instructor.waitForFunction(() => document.querySelector('#failures tr[data-name="pitot"] td.state').textContent === 'armed');
  const download = instructor.waitForEvent('download');
  await instructor.click('#lesson');
  assert.equal((await download).suggestedFilename(), 'lesson.scenario');
  const lesson = await instructor.evaluate(() => window.station.lesson);
  assert.match(lesson, /^panel .*panel\.cfg$/m);
  assert.match(lesson, /^fly altitude 1200 heading 250$/m, 'flown to cruise, as the served cockpit was');
  assert.match(lesson, /^click Horizont 0 left$/m, 'set for cruise');
  assert.match(lesson, /^fail static$/m);
  assert.match(lesson, /^when altitude > 1500 fail pitot$/m);
  await instructor.click('#repair-all');
  await instructor.waitForFunction(() => document.querySelector('#listing').children.length === 0);
});
