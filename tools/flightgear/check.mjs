// The live check behind `./run flightgear-check`: stands between FlightGear and panelhost,
// records every line FlightGear sends (with its time of arrival) while passing it on, and
// watches the cockpit over its WebSocket for the given seconds:
//   - the altimeter's token (74, metres) follows FlightGear's altitude, within a metre of a
//     line of the last half second, corrected for the altimeter's setting as the host does;
//   - the engine speed's token (390) follows FlightGear's, within 1 rpm of such a line;
//   - the battery switch sent back reaches FlightGear: off from the cold and dark cockpit,
//     on once the switch is clicked on the page, as FlightGear's own lines say.
// Usage: node check.mjs FROM_FLIGHTGEAR_PORT TO_PANELHOST_PORT PANELHOST_HTTP_PORT SECONDS RECORDING
import dgram from 'node:dgram';
import net from 'node:net';
import crypto from 'node:crypto';
import fs from 'node:fs';

const [fromPort, toPort, httpPort, seconds, recordingPath] = process.argv.slice(2);
const fail = (why) => { console.error(`flightgear-check: FAILED: ${why}`); process.exit(1); };

// --- FlightGear's lines, recorded and passed on --------------------------------------------
const recording = fs.createWriteStream(recordingPath);
const lines = [];  // {at, altitude (m), rpm, battery}
let firstAt = null, bytes = 0;
const relay = dgram.createSocket('udp4');
const listen = dgram.createSocket('udp4');
listen.on('message', (datagram, from) => {
  if (from.address !== '127.0.0.1') return;
  const now = performance.now() / 1000;
  if (firstAt === null) firstAt = now;
  const text = datagram.toString('latin1');
  recording.write(`${(now - firstAt).toFixed(3)} ${text.endsWith('\n') ? text : text + '\n'}`);
  bytes += datagram.length;
  const fields = text.trim().split(',').map(Number);
  lines.push({ at: now, altitude: fields[1] * 0.3048, rpm: fields[13], battery: fields[20] });
  relay.send(datagram, Number(toPort), '127.0.0.1');
});
listen.bind(Number(fromPort), '127.0.0.1');

// --- The cockpit's WebSocket, by hand (Node 18 has no client of its own) ---------------------
function connect(onMessage) {
  const socket = net.connect(Number(httpPort), '127.0.0.1');
  const key = crypto.randomBytes(16).toString('base64');
  socket.write(`GET /socket HTTP/1.1\r\nHost: 127.0.0.1:${httpPort}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
               `Sec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
  let buffer = Buffer.alloc(0), upgraded = false, pieces = [];
  socket.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    if (!upgraded) {
      const end = buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      if (!buffer.subarray(0, end).toString().startsWith('HTTP/1.1 101')) fail('the cockpit refused the WebSocket');
      buffer = buffer.subarray(end + 4);
      upgraded = true;
    }
    for (;;) {
      if (buffer.length < 2) return;
      let length = buffer[1] & 0x7f, at = 2;
      if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); at = 4; }
      else if (length === 127) { if (buffer.length < 10) return; length = Number(buffer.readBigUInt64BE(2)); at = 10; }
      if (buffer.length < at + length) return;
      const fin = (buffer[0] & 0x80) !== 0, opcode = buffer[0] & 0x0f;
      pieces.push(buffer.subarray(at, at + length));
      buffer = buffer.subarray(at + length);
      if (fin && (opcode === 1 || opcode === 0)) { onMessage(JSON.parse(Buffer.concat(pieces).toString())); pieces = []; }
      else if (fin) pieces = [];
    }
  });
  socket.on('error', (e) => fail(`the cockpit's socket: ${e.message}`));
  return (message) => {
    const payload = Buffer.from(JSON.stringify(message));
    const mask = crypto.randomBytes(4);
    const header = payload.length < 126 ? Buffer.from([0x81, 0x80 | payload.length])
                                        : Buffer.from([0x81, 0x80 | 126, payload.length >> 8, payload.length & 0xff]);
    socket.write(Buffer.concat([header, mask, payload.map((b, i) => b ^ mask[i % 4])]));
  };
}

let layout = null, watched = {}, checks = { altitude: 0, rpm: 0 }, misses = [];
const send = connect((message) => {
  if (message.type === 'layout') {
    layout = message;
    send({ type: 'watch', tokens: [74, 75, 390] });
  } else if (message.type === 'watch') {
    Object.assign(watched, message.values);
    compare();
  }
});

// A watched value against the lines of the last half second.
function compare() {
  const now = performance.now() / 1000;
  const recent = lines.filter((l) => l.at > now - 0.5);
  if (recent.length === 0 || watched[74] === undefined) return;
  const altimeter = watched[74], setting = watched[75], rpm = watched[390];
  const correction = (1020 - setting) * 8.3;
  const near = (value, wanted, tolerance) => recent.some((l) => Math.abs(value - wanted(l)) <= tolerance);
  checks.altitude++;
  if (!near(altimeter, (l) => l.altitude - correction, 1)) misses.push(`altimeter ${altimeter.toFixed(1)} m`);
  checks.rpm++;
  if (!near(rpm, (l) => l.rpm, 1)) misses.push(`engine speed ${rpm.toFixed(0)} rpm`);
}

function click(name) {
  const id = layout.gauges.findIndex((g) => g.name === name);
  if (id < 0) fail(`no gauge ${name} on the panel`);
  const box = layout.gauges[id].areas.find((a) => a.kind === 'child').box;
  send({ type: 'press', g: id, x: box[0] + box[2] / 2, y: box[1] + box[3] / 2 });
  send({ type: 'release' });
}

const started = performance.now() / 1000;
const until = (condition, what, limit) => new Promise((resolve) => {
  const timer = setInterval(() => {
    if (condition()) { clearInterval(timer); resolve(); }
    else if (performance.now() / 1000 - started > limit) fail(`waited ${limit} s for ${what}`);
  }, 50);
});

await until(() => lines.length > 0 && layout, "FlightGear's first line", 180);
const firstLineAfter = performance.now() / 1000 - started;
const checkFrom = performance.now() / 1000;
await until(() => lines.at(-1).battery === 0, "FlightGear's battery switch off, as the cold and dark panel sends it", 240);
click('Panel_spinace');
await new Promise((r) => setTimeout(r, 300));
click('Spinac_baterie');
await until(() => lines.at(-1).battery === 1, "FlightGear's battery switch on, clicked on the panel", 240);
const switchAfter = performance.now() / 1000 - checkFrom;
await until(() => performance.now() / 1000 - checkFrom >= Number(seconds), `${seconds} s of checks`, 100000);
const span = lines.at(-1).at - lines[0].at;
console.log(`flightgear-check: first line ${firstLineAfter.toFixed(1)} s after the check began; ` +
            `${lines.length} lines in ${span.toFixed(1)} s (${(lines.length / span).toFixed(1)} a second, ` +
            `${(bytes / span / 1024).toFixed(1)} KiB/s); the battery switch reached FlightGear ${switchAfter.toFixed(1)} s in; ` +
            `${checks.altitude} readings of the altimeter and engine speed, ${misses.length} off`);
recording.end();
if (checks.altitude < 100) fail(`only ${checks.altitude} readings of the instruments`);
// A reading may fall between lines that came late; more than one in fifty off is a fault.
if (misses.length > checks.altitude / 50) fail(`the panel did not follow: ${misses.slice(0, 5).join('; ')}`);
process.exit(0);
