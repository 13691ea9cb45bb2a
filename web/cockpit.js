// The live cockpit page: one canvas pair per panel window (the still picture below, the
// moving parts above), kept at CSS size × devicePixelRatio; the mouse and touch go to the
// server, which runs the modules; the controls in a drawer beside or below the cockpit.
import { Bitmaps, Lighting, TEXT_FACE, HIDDEN, drawElements, drawWindowBackground, stillElementCount } from './drawing.js';
import { startFlying, showFlight } from './flying.js';

const HAND = 5, UP_ARROW = 1, DOWN_ARROW = 2;
const LEFT_CLICK = 0x20000000, RIGHT_CLICK = 0x80000000;
const cursorNames = { [HAND]: 'pointer', [UP_ARROW]: 'n-resize', [DOWN_ARROW]: 's-resize' };
const LOG_LINES = 200;

const params = new URLSearchParams(location.search);
// ?scale=N draws the panel at N CSS pixels per panel pixel instead of fitting the page
// (the cockpit then scrolls within its area).
const fixedScale = Number(params.get('scale')) > 0 ? Number(params.get('scale')) : null;
document.body.classList.toggle('fixed-scale', fixedScale !== null);

const cockpit = {
  socket: null,
  layout: null,
  states: [],        // per gauge, per element: the last state told
  windows: new Map(),  // window number → { window, canvases, gauges }
  open: new Set(),
  scale: 1,
  dirtyGauges: new Set(),
  stillDirty: new Set(),  // windows whose still picture must be redrawn
  frameAsked: false,
  cycle: 0,
  paused: false,
  watched: [],
  tooltipSequence: 0,
  lighting: new Lighting(),  // as the server last told it
};
window.cockpit = cockpit;  // for tests and the curious
window.cockpitBitmapsSettled = () => bitmaps.settled();

const bitmaps = new Bitmaps(() => {
  for (const number of cockpit.windows.keys()) cockpit.stillDirty.add(number);
  for (let g = 0; g < cockpit.states.length; ++g) cockpit.dirtyGauges.add(g);
  askFrame();
});

const $ = (id) => document.getElementById(id);

// --- The connection --------------------------------------------------------------------

function send(message) {
  if (cockpit.socket && cockpit.socket.readyState === WebSocket.OPEN) cockpit.socket.send(JSON.stringify(message));
}

function connect() {
  const socket = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/socket`);
  cockpit.socket = socket;
  $('connection').textContent = 'connecting';
  socket.onopen = () => {
    $('connection').textContent = 'connected';
    if (cockpit.watched.length) send({ type: 'watch', tokens: cockpit.watched });
  };
  socket.onclose = () => {
    $('connection').textContent = 'disconnected; retrying';
    setTimeout(connect, 1000);
  };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.type === 'layout') takeLayout(message);
    else if (message.type === 'state') takeState(message);
    else if (message.type === 'tooltip') showTooltip(message);
    else if (message.type === 'watch') showWatched(message.values);
    else if (message.type === 'controls') showControls(message);
    else if (message.type === 'reset') log(`the cockpit started again (${message.to})`);
    else if (message.type === 'error') log(`server: ${message.message}`, 'error');
  };
}

// --- Layout: windows placed as the host's screen places them ---------------------------

// On connecting, and again whenever a reset changed the panel: everything is built anew
// from it, and its full state follows.
function takeLayout(layout) {
  cockpit.layout = layout;
  bitmaps.know(layout.bitmaps);
  cockpit.states = layout.gauges.map((gauge) => gauge.elements.map(() => ({})));
  for (const gauge of layout.gauges) gauge.still = stillElementCount(gauge);
  const screen = $('screen');
  screen.replaceChildren();
  cockpit.windows.clear();
  for (const window of layout.windows) {
    const box = document.createElement('div');
    box.className = 'window';
    box.dataset.number = window.number;
    box.dataset.ident = window.ident;
    box.title = '';
    const still = document.createElement('canvas');
    const moving = document.createElement('canvas');
    still.className = 'still';
    moving.className = 'moving';
    box.append(still, moving);
    screen.append(box);
    const entry = { window, box, still, moving, gauges: window.gauges.map((g) => layout.gauges[g]) };
    cockpit.windows.set(window.number, entry);
    listen(entry);
  }
  resize();
}

// Rows of windows by their position (0 1 2 top, 3 4 5 middle, 6 7 8 bottom), each row as
// tall as its tallest window, as the host lays out its screen; every window keeps its
// place whether open or not, so that opening one moves nothing.
function resize() {
  if (!cockpit.layout) return;
  const windows = [...cockpit.windows.values()];
  const rowHeight = [0, 0, 0], rowWidth = [0, 0, 0];
  for (const { window } of windows) {
    const row = Math.floor(window.position / 3);
    rowHeight[row] = Math.max(rowHeight[row], window.height);
    rowWidth[row] += window.width;
  }
  const width = Math.max(...rowWidth);
  const height = rowHeight[0] + rowHeight[1] + rowHeight[2];
  const area = $('screen-area');
  cockpit.scale = fixedScale ?? Math.max(0.05, Math.min(area.clientWidth / width, area.clientHeight / height));
  const s = cockpit.scale, dpr = window.devicePixelRatio || 1;
  const screen = $('screen');
  screen.style.width = `${width * s}px`;
  screen.style.height = `${height * s}px`;
  const rowTop = [0, rowHeight[0], rowHeight[0] + rowHeight[1]];
  for (const entry of windows) {
    const { window } = entry;
    const row = Math.floor(window.position / 3), column = window.position % 3;
    const x = column === 0 ? 0 : column === 1 ? (width - window.width) / 2 : width - window.width;
    const y = row === 0 ? rowTop[row] : row === 1 ? rowTop[row] + (rowHeight[row] - window.height) / 2
                                                  : rowTop[row] + rowHeight[row] - window.height;
    entry.box.style.left = `${x * s}px`;
    entry.box.style.top = `${y * s}px`;
    entry.box.style.width = `${window.width * s}px`;
    entry.box.style.height = `${window.height * s}px`;
    for (const canvas of [entry.still, entry.moving]) {
      canvas.style.width = `${window.width * s}px`;
      canvas.style.height = `${window.height * s}px`;
      canvas.width = Math.round(window.width * s * dpr);
      canvas.height = Math.round(window.height * s * dpr);
    }
    cockpit.stillDirty.add(window.number);
    for (const gauge of entry.gauges) cockpit.dirtyGauges.add(gauge.id);
  }
  askFrame();
}
// The area changes with the viewport and with the drawer.
new ResizeObserver(resize).observe($('screen-area'));
// A new devicePixelRatio (the window moved to another screen, or zoomed) redraws too.
function watchPixelRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    resize();
    watchPixelRatio();
  }, { once: true });
}
watchPixelRatio();

// --- State: what changed since the last update -----------------------------------------

// A message changes the page only where something changed: no DOM writes, and so no
// style or layout pass, for what stayed as it was.
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function takeState(message) {
  cockpit.cycle = message.cycle;
  setText($('cycle'), `update ${message.cycle}${message.paused ? ' (paused)' : ''}`);
  // Flying from FlightGear: said when its lines stop (the instruments then hold).
  if (message.feed) {
    $('feed').hidden = message.feed.live;
    setText($('feed'), message.feed.live ? '' : 'no data from FlightGear: the instruments hold');
  }
  if (message.flight) showFlight(cockpit.flying, message.flight);
  for (const change of message.changes) {
    const gauge = cockpit.layout?.gauges[change.g];
    if (!gauge || change.e >= gauge.elements.length) continue;
    const before = cockpit.states[change.g][change.e];
    cockpit.states[change.g][change.e] = change;
    cockpit.dirtyGauges.add(change.g);
    if (change.e < gauge.still && (before.f ?? 0) !== change.f) cockpit.stillDirty.add(gauge.window);
  }
  const open = new Set(message.open);
  for (const [number, entry] of cockpit.windows) {
    if (open.has(number) === cockpit.open.has(number)) continue;
    entry.box.classList.toggle('closed', !open.has(number));
    if (open.has(number)) {
      cockpit.stillDirty.add(number);
      for (const gauge of entry.gauges) cockpit.dirtyGauges.add(gauge.id);
    }
  }
  cockpit.open = open;
  for (const event of message.events) log(`${hex(event.id)} ${event.name || '(no effect here)'}`);
  if (message.more_events) log(`… and ${message.more_events} more key events`);
  if (cockpit.dirtyGauges.size || cockpit.stillDirty.size) askFrame();
  else cockpit.drawnCycle = cockpit.cycle;  // nothing to draw: the picture is of this cycle already
}

const hex = (n) => `0x${n.toString(16).toUpperCase()}`;

// --- Drawing ---------------------------------------------------------------------------

const layers = new Map();  // gauge id → { still, moving } canvases at the gauge's own size

function layerOf(gauge, which) {
  let entry = layers.get(gauge.id);
  if (!entry) {
    entry = { still: document.createElement('canvas'), moving: document.createElement('canvas') };
    layers.set(gauge.id, entry);
  }
  const canvas = entry[which];
  if (canvas.width !== gauge.own[0] || canvas.height !== gauge.own[1]) {
    canvas.width = gauge.own[0];
    canvas.height = gauge.own[1];
  }
  return canvas;
}

// One part of a gauge (its still elements or the rest) onto a window's context, drawn at
// the gauge's own size and scaled in one paint where the panel asks for another size.
function drawGaugePart(ctx, gauge, which) {
  const [first, end] = which === 'still' ? [0, gauge.still] : [gauge.still, gauge.elements.length];
  if (first === end) return;
  const states = cockpit.states[gauge.id];
  const own = gauge.own, size = gauge.size;
  if (!own || !size || (own[0] === size[0] && own[1] === size[1])) {
    ctx.save();
    ctx.translate(gauge.x, gauge.y);
    drawElements(ctx, gauge, states, bitmaps, first, end, cockpit.lighting);
    ctx.restore();
    return;
  }
  const layer = layerOf(gauge, which);
  const lctx = layer.getContext('2d');
  lctx.setTransform(1, 0, 0, 1, 0, 0);
  lctx.clearRect(0, 0, layer.width, layer.height);
  drawElements(lctx, gauge, states, bitmaps, first, end, cockpit.lighting);
  ctx.drawImage(layer, gauge.x, gauge.y, size[0], size[1]);
}

function gaugeBox(gauge) {
  const [w, h] = gauge.size ?? gauge.own ?? [0, 0];
  return { x: gauge.x, y: gauge.y, w, h };
}

function drawStill(entry) {
  const { window, still } = entry;
  const ctx = still.getContext('2d');
  const k = still.width / window.width;
  ctx.setTransform(k, 0, 0, k, 0, 0);
  drawWindowBackground(ctx, window, bitmaps, cockpit.lighting);
  for (const gauge of entry.gauges) drawGaugePart(ctx, gauge, 'still');
}

// Only the gauges that changed, each within its own box (in whole device pixels), with
// whatever other gauge shares that box drawn again over it.
function drawMoving(entry, dirty) {
  const { window, moving } = entry;
  const ctx = moving.getContext('2d');
  const k = moving.width / window.width;
  for (const gauge of dirty) {
    const box = gaugeBox(gauge);
    const left = Math.floor(box.x * k), top = Math.floor(box.y * k);
    const right = Math.ceil((box.x + box.w) * k), bottom = Math.ceil((box.y + box.h) * k);
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(left, top, right - left, bottom - top);
    ctx.clip();
    ctx.clearRect(left, top, right - left, bottom - top);
    ctx.setTransform(k, 0, 0, k, 0, 0);
    for (const other of entry.gauges) {
      const o = gaugeBox(other);
      if (o.x < box.x + box.w && box.x < o.x + o.w && o.y < box.y + box.h && box.y < o.y + o.h)
        drawGaugePart(ctx, other, 'moving');
    }
    ctx.restore();
  }
}

function askFrame() {
  if (cockpit.frameAsked) return;
  cockpit.frameAsked = true;
  requestAnimationFrame(frame);
}

function frame() {
  cockpit.frameAsked = false;
  if (!cockpit.layout) return;
  for (const [number, entry] of cockpit.windows) {
    if (!cockpit.open.has(number)) continue;
    if (cockpit.stillDirty.has(number)) {
      drawStill(entry);
      cockpit.stillDirty.delete(number);
    }
    const dirty = entry.gauges.filter((gauge) => cockpit.dirtyGauges.has(gauge.id));
    if (dirty.length) drawMoving(entry, dirty);
    for (const gauge of dirty) cockpit.dirtyGauges.delete(gauge.id);
  }
  cockpit.drawnCycle = cockpit.cycle;
}

// --- Mouse, touch and tooltips ---------------------------------------------------------

const holds = ({ x, y, w, h }, px, py) => (x === 0 && y === 0 && w === 0 && h === 0) ||
  (px >= x && py >= y && px < x + w && py < y + h);

// The topmost gauge under a point of the window, and the point in its own pixels.
function gaugeAt(entry, event) {
  const rect = entry.moving.getBoundingClientRect();
  const px = ((event.clientX - rect.left) / rect.width) * entry.window.width;
  const py = ((event.clientY - rect.top) / rect.height) * entry.window.height;
  for (let i = entry.gauges.length - 1; i >= 0; --i) {
    const gauge = entry.gauges[i];
    const box = gaugeBox(gauge);
    if (px < box.x || py < box.y || px >= box.x + box.w || py >= box.y + box.h) continue;
    const own = gauge.own ?? [box.w, box.h];
    return { gauge, x: ((px - box.x) * own[0]) / box.w, y: ((py - box.y) * own[1]) / box.h };
  }
  return null;
}

function childAreaAt(gauge, x, y, flags) {
  return gauge.areas.find((area) => area.kind === 'child' && (area.flags & flags) !== 0 &&
    holds({ x: area.box[0], y: area.box[1], w: area.box[2], h: area.box[3] }, Math.floor(x), Math.floor(y)));
}

let hover = null, lastTooltipAsked = 0, tooltipTimer = null;

function listen(entry) {
  const canvas = entry.moving;
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 && event.button !== 2) return;
    const at = gaugeAt(entry, event);
    if (!at) return;
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    send({ type: 'press', g: at.gauge.id, x: at.x, y: at.y, button: event.button === 2 ? 'right' : 'left' });
  });
  const release = () => send({ type: 'release' });
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('pointermove', (event) => {
    const at = gaugeAt(entry, event);
    const area = at && childAreaAt(at.gauge, at.x, at.y, LEFT_CLICK | RIGHT_CLICK);
    canvas.style.cursor = area ? cursorNames[area.cursor] ?? 'default' : 'default';
    // Off a gauge, or onto another, the tooltip shown goes; over the same one it follows.
    if (!at || at.gauge !== hover?.gauge) $('tooltip').hidden = true;
    hover = at && { ...at, clientX: event.clientX, clientY: event.clientY };
    placeTooltip();
    if (hover) askTooltipSoon();
  });
  canvas.addEventListener('pointerleave', () => {
    hover = null;
    $('tooltip').hidden = true;
  });
}

// Tooltips are asked for while the pointer rests, a few times a second at most.
function askTooltipSoon() {
  clearTimeout(tooltipTimer);
  const wait = Math.max(0, 150 - (performance.now() - lastTooltipAsked));
  tooltipTimer = setTimeout(() => {
    if (!hover) return;
    lastTooltipAsked = performance.now();
    send({ type: 'tooltip', g: hover.gauge.id, x: hover.x, y: hover.y, seq: ++cockpit.tooltipSequence });
  }, wait);
}

function showTooltip(message) {
  const tip = $('tooltip');
  if (message.seq !== cockpit.tooltipSequence || !hover || message.g !== hover.gauge.id || message.text == null) {
    tip.hidden = true;
    return;
  }
  tip.textContent = message.text;
  tip.dataset.seq = message.seq;  // which request it answers
  tip.dataset.help = message.help ?? '';
  tip.hidden = false;
  placeTooltip();
}

function placeTooltip() {
  if (!hover) return;
  const tip = $('tooltip');
  tip.style.left = `${hover.clientX + 14}px`;
  tip.style.top = `${hover.clientY + 18}px`;
}

// --- The controls ----------------------------------------------------------------------

// The controls as the server tells them, to every page, at once: what they show is the
// cockpit's state, never what this page last asked for.
function showControls(controls) {
  cockpit.controls = controls;
  cockpit.paused = controls.paused;
  $('pause').textContent = controls.paused ? 'Resume' : 'Pause';
  $('pause').setAttribute('aria-pressed', String(controls.paused));
  $('reset-cold').classList.toggle('current', controls.start === 'cold');
  $('reset-cruise').classList.toggle('current', controls.start === 'cruise');
  // A field being typed in is left alone until it is set.
  if (document.activeElement !== $('time')) {
    const two = (n) => String(n).padStart(2, '0');
    $('time').value = `${two(Math.floor(controls.minutes / 60))}:${two(controls.minutes % 60)}`;
  }
  if (document.activeElement !== $('dimmer')) $('dimmer').value = controls.dimmer;
  takeLight(controls.light);
}

// New light redraws everything, in the bitmaps the server lights for it.
function takeLight(light) {
  if (JSON.stringify(light) === JSON.stringify(cockpit.lighting.told)) return;
  cockpit.lighting = new Lighting(light);
  document.body.dataset.daylight = light.daylight;
  // The view outside, in the daylight's share of each channel.
  const [r, g, b] = light.outside;
  const sky = (red, green, blue) => `rgb(${(red * r) / 256} ${(green * g) / 256} ${(blue * b) / 256})`;
  $('screen').style.background = `linear-gradient(${sky(84, 133, 199)}, ${sky(184, 209, 230)})`;
  for (const number of cockpit.windows.keys()) cockpit.stillDirty.add(number);
  for (let g = 0; g < cockpit.states.length; ++g) cockpit.dirtyGauges.add(g);
  askFrame();
}

function log(text, kind = 'event') {
  const list = $('log');
  const line = document.createElement('li');
  line.className = kind;
  line.textContent = text;
  list.append(line);
  while (list.children.length > LOG_LINES) list.firstChild.remove();
  list.scrollTop = list.scrollHeight;
}

function showWatched(values) {
  for (const [token, value] of Object.entries(values)) {
    const cell = document.querySelector(`#watch-list [data-token="${token}"] .value`);
    if (cell) cell.textContent = typeof value === 'number' ? String(Math.round(value * 10000) / 10000) : value;
  }
}

function watchToken(token) {
  if (cockpit.watched.includes(token) || cockpit.watched.length >= 16) return;
  cockpit.watched.push(token);
  const row = document.createElement('li');
  row.dataset.token = token;
  const name = document.createElement('span');
  name.textContent = `token ${token}: `;
  const value = document.createElement('span');
  value.className = 'value';
  value.textContent = '…';
  const remove = document.createElement('button');
  remove.textContent = '×';
  remove.title = 'stop watching';
  remove.onclick = () => {
    cockpit.watched = cockpit.watched.filter((t) => t !== token);
    row.remove();
    send({ type: 'watch', tokens: cockpit.watched });
  };
  row.append(name, value, remove);
  $('watch-list').append(row);
  send({ type: 'watch', tokens: cockpit.watched });
}

// The drawer stays as it was left, open at first.
function openDrawer(open) {
  $('drawer').classList.toggle('open', open);
  $('drawer-toggle').setAttribute('aria-expanded', String(open));
  localStorage.setItem('cockpit.drawer', open ? 'open' : 'closed');
}
openDrawer(localStorage.getItem('cockpit.drawer') !== 'closed');
$('drawer-toggle').onclick = () => openDrawer(!$('drawer').classList.contains('open'));

$('pause').onclick = () => send({ type: cockpit.paused ? 'resume' : 'pause' });
$('reset-cold').onclick = () => send({ type: 'reset', to: 'cold' });
$('reset-cruise').onclick = () => send({ type: 'reset', to: 'cruise' });
$('time-form').onsubmit = (event) => {
  event.preventDefault();
  const [h, m] = $('time').value.split(':').map(Number);
  if (Number.isFinite(h) && Number.isFinite(m)) send({ type: 'time', hours: h + m / 60 });
};
$('dimmer').onchange = () => send({ type: 'dimmer', share: Number($('dimmer').value) });
$('watch-form').onsubmit = (event) => {
  event.preventDefault();
  const token = Number($('watch-token').value);
  if (Number.isInteger(token) && token >= 0 && token <= 0xFFFFFFFF) watchToken(token);
  $('watch-token').value = '';
};

// The text face comes from the server, the same file the host draws with.
const face = new FontFace(TEXT_FACE, 'url(text.ttf)');
document.fonts.add(face);
face.load().catch(() => log('the text face did not load; text is drawn in a fallback face', 'error'))
  .finally(() => {
    for (let g = 0; g < cockpit.states.length; ++g) cockpit.dirtyGauges.add(g);
    askFrame();
    cockpit.textFaceSettled = true;  // for tests: the frame in the text face is asked for
  });
cockpit.flying = startFlying(send);
connect();

export { cockpit, bitmaps, HIDDEN };
