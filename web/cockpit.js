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
// ?window=N shows that window alone, fitted to the page; ?chrome=0 leaves out the controls
// (a second screen, or a tablet by the seat).
const soloWindow = params.has('window') ? Number(params.get('window')) : null;
document.body.classList.toggle('chromeless', params.get('chrome') === '0');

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
    showConnected(true);
    if (cockpit.watched.length) send({ type: 'watch', tokens: cockpit.watched });
  };
  socket.onclose = () => {
    $('connection').textContent = 'disconnected; retrying';
    showConnected(false);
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
  cockpit.open = new Set();
  for (const window of layout.windows) {
    const box = document.createElement('div');
    // Closed until the state says it is open: a window never opened takes no pointer or focus.
    box.className = 'window closed';
    box.dataset.number = window.number;
    box.dataset.ident = window.ident;
    box.title = '';
    const still = document.createElement('canvas');
    const moving = document.createElement('canvas');
    still.className = 'still';
    moving.className = 'moving';
    box.append(still, moving);
    if (soloWindow === null || soloWindow === window.number) screen.append(box);
    const entry = { window, box, still, moving, gauges: window.gauges.map((g) => layout.gauges[g]) };
    entry.focusable = entry.gauges.map((gauge) => focusableGauge(entry, gauge));
    box.append(...entry.focusable);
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
  const windows = [...cockpit.windows.values()].filter((entry) => soloWindow === null || entry.window.number === soloWindow);
  // One window alone stands at the top left of its own screen.
  if (soloWindow !== null) for (const entry of windows) entry.window = { ...entry.window, position: 0 };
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
    entry.gauges.forEach((gauge, i) => {
      const { x, y, w, h } = gaugeBox(gauge);
      Object.assign(entry.focusable[i].style, { left: `${x * s}px`, top: `${y * s}px`, width: `${w * s}px`, height: `${h * s}px` });
    });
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
  for (const entry of cockpit.windows.values()) {
    if (!entry.readAfterUpdate) continue;
    entry.readAfterUpdate();
    entry.readAfterUpdate = null;
  }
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

const REPEAT = 0x00200000;
const TOUCH_TARGET = 24;    // CSS pixels: a smaller area is reached within this much of its centre
const DRAG_STEP = 10;       // CSS pixels of vertical drag to a step
const WHEEL_NOTCH = 100;    // pixels of wheel travel to a notch (a mouse's notch in Chromium)
const LONG_PRESS = 500;     // ms a finger rests before the area under it is shown

const holds = ({ x, y, w, h }, px, py) => (x === 0 && y === 0 && w === 0 && h === 0) ||
  (px >= x && py >= y && px < x + w && py < y + h);

// A point of the window, in its own pixels.
function windowPoint(entry, event) {
  const rect = entry.moving.getBoundingClientRect();
  return { px: ((event.clientX - rect.left) / rect.width) * entry.window.width,
           py: ((event.clientY - rect.top) / rect.height) * entry.window.height };
}

// The topmost gauge under a point of the window, and the point in its own pixels.
function gaugeAt(entry, event) {
  const { px, py } = windowPoint(entry, event);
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

// Every clickable area of a window, with its box in window pixels.
function windowAreas(entry) {
  if (entry.areas) return entry.areas;
  entry.areas = [];
  for (const gauge of entry.gauges) {
    const box = gaugeBox(gauge);
    const own = gauge.own ?? [box.w, box.h];
    for (const area of gauge.areas) {
      if (area.kind !== 'child' || !(area.flags & (LEFT_CLICK | RIGHT_CLICK))) continue;
      const [ax, ay, aw, ah] = area.box;
      const whole = ax === 0 && ay === 0 && aw === 0 && ah === 0;
      entry.areas.push({ gauge, area, box: whole ? box : {
        x: box.x + (ax * box.w) / own[0], y: box.y + (ay * box.h) / own[1],
        w: (aw * box.w) / own[0], h: (ah * box.h) / own[1] } });
    }
  }
  return entry.areas;
}

const distance = (b, px, py) => Math.hypot(Math.max(b.x - px, 0, px - b.x - b.w), Math.max(b.y - py, 0, py - b.y - b.h));

// What a pointer at this point presses: the area under it, or else an area smaller than a
// fingertip within TOUCH_TARGET CSS pixels of its centre, if no other area is nearer (so
// that the enlarged zones never overlap a neighbour). Returns the gauge, the point to send
// (in the gauge's own pixels) and the area.
function targetAt(entry, event) {
  const at = gaugeAt(entry, event);
  const area = at && childAreaAt(at.gauge, at.x, at.y, LEFT_CLICK | RIGHT_CLICK);
  if (area) return { ...at, area };
  const { px, py } = windowPoint(entry, event);
  const half = TOUCH_TARGET / 2 / cockpit.scale;
  let nearest = null, nearestDistance = Infinity;
  for (const candidate of windowAreas(entry)) {
    const d = distance(candidate.box, px, py);
    if (d < nearestDistance) [nearest, nearestDistance] = [candidate, d];
  }
  if (nearest) {
    const { box } = nearest;
    const cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    const small = box.w * cockpit.scale < TOUCH_TARGET || box.h * cockpit.scale < TOUCH_TARGET;
    if (small && Math.abs(px - cx) <= Math.max(half, box.w / 2) && Math.abs(py - cy) <= Math.max(half, box.h / 2))
      return { ...centreOf(nearest), area: nearest.area };
  }
  return at && { ...at, area: null };
}

// The centre of a window area, as a gauge point.
function centreOf({ gauge, area }) {
  const [ax, ay, aw, ah] = area.box;
  const own = gauge.own ?? [gaugeBox(gauge).w, gaugeBox(gauge).h];
  return aw === 0 && ah === 0 ? { gauge, x: own[0] / 2, y: own[1] / 2 } : { gauge, x: ax + aw / 2, y: ay + ah / 2 };
}

const buttonOf = (area) => (area.flags & LEFT_CLICK ? 'left' : 'right');

// One step of a repeating area, up or down: a knob's halves (its up and down arrows) step
// their own ways whichever is pointed at; any other area answers once either way.
function stepArea(gauge, area, up) {
  let chosen = area;
  if (area.cursor === UP_ARROW || area.cursor === DOWN_ARROW) {
    const [x, y, w, h] = area.box;
    const partners = gauge.areas.filter((a) => a.kind === 'child' && (a.flags & REPEAT) &&
      a.cursor === (up ? UP_ARROW : DOWN_ARROW));
    const far = (a) => Math.hypot(a.box[0] + a.box[2] / 2 - x - w / 2, a.box[1] + a.box[3] / 2 - y - h / 2);
    chosen = partners.sort((a, b) => far(a) - far(b))[0] ?? area;
  }
  const { x, y } = centreOf({ gauge, area: chosen });
  send({ type: 'click', g: gauge.id, x, y, button: buttonOf(chosen) });
}

let hover = null, lastTooltipAsked = 0, tooltipTimer = null;
const drags = new Map();  // pointer id → the repeating area it pressed, for a vertical drag

function listen(entry) {
  const canvas = entry.moving;
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 && event.button !== 2) return;
    const at = targetAt(entry, event);
    if (!at) return;
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    send({ type: 'press', g: at.gauge.id, x: at.x, y: at.y, button: event.button === 2 ? 'right' : 'left',
           pointer: event.pointerId });
    if (at.area && (at.area.flags & REPEAT))
      drags.set(event.pointerId, { gauge: at.gauge, area: at.area, startY: event.clientY, steps: 0 });
    // A finger resting on an area shows what it is, as the pointer's rest does.
    if (event.pointerType === 'touch') {
      const pointer = event.pointerId;
      clearTimeout(entry.longPress);
      entry.longPress = setTimeout(() => {
        if (!drags.has(pointer) || drags.get(pointer).steps === 0) showHover(at, event);
      }, LONG_PRESS);
    }
  });
  const release = (event) => {
    send({ type: 'release', pointer: event.pointerId });
    drags.delete(event.pointerId);
    clearTimeout(entry.longPress);
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('pointermove', (event) => {
    const drag = drags.get(event.pointerId);
    if (drag) {
      // Dragged up or down, the area steps once per DRAG_STEP pixels; the hold lets go.
      const steps = Math.trunc((drag.startY - event.clientY) / DRAG_STEP);
      if (steps !== drag.steps && drag.steps === 0) send({ type: 'release', pointer: event.pointerId });
      for (; drag.steps < steps; ++drag.steps) stepArea(drag.gauge, drag.area, true);
      for (; drag.steps > steps; --drag.steps) stepArea(drag.gauge, drag.area, false);
    }
    if (event.pointerType === 'touch') return;
    const at = targetAt(entry, event);
    canvas.style.cursor = at?.area ? cursorNames[at.area.cursor] ?? 'default' : 'default';
    showHover(at, event);
  });
  canvas.addEventListener('pointerleave', (event) => {
    if (event.pointerType === 'touch' && drags.size) return;
    showHover(null);
  });
  canvas.addEventListener('wheel', (event) => {
    const at = targetAt(entry, event);
    if (!at?.area || !(at.area.flags & REPEAT)) return;
    event.preventDefault();
    // Notches, whatever the wheel counts in; a touchpad's small moves add up to one.
    const travel = event.deltaMode === 1 ? event.deltaY * (WHEEL_NOTCH / 3) : event.deltaMode === 2 ? event.deltaY * WHEEL_NOTCH : event.deltaY;
    entry.wheel = (entry.wheel ?? 0) + travel;
    while (Math.abs(entry.wheel) >= WHEEL_NOTCH) {
      const up = entry.wheel < 0;
      entry.wheel += up ? WHEEL_NOTCH : -WHEEL_NOTCH;
      stepArea(at.gauge, at.area, up);
    }
  }, { passive: false });
}

// The pointer over a gauge (or a finger resting on it): its tooltip is asked for, and an
// area without one shows its outline and the gauge's name.
function showHover(at, event) {
  // Off a gauge, or onto another, the tooltip shown goes; over the same one it follows.
  if (!at || at.gauge !== hover?.gauge || at.area !== hover?.area) {
    $('tooltip').hidden = true;
    $('outline').hidden = true;
  }
  hover = at && { ...at, entry: cockpit.windows.get(at.gauge.window), clientX: event.clientX, clientY: event.clientY };
  placeTooltip();
  if (hover) askTooltipSoon();
}

function showOutline() {
  const area = windowAreas(hover.entry).find((a) => a.area === hover.area);
  const outline = $('outline');
  if (!area) return;
  const rect = hover.entry.moving.getBoundingClientRect();
  const k = rect.width / hover.entry.window.width;
  outline.style.left = `${rect.left + area.box.x * k}px`;
  outline.style.top = `${rect.top + area.box.y * k}px`;
  outline.style.width = `${area.box.w * k}px`;
  outline.style.height = `${area.box.h * k}px`;
  outline.hidden = false;
}

// --- The keyboard and screen readers -----------------------------------------------------

// Each gauge is a focusable box over its picture, in panel order (Tab and Shift+Tab), named
// with its gauge and read out with its tooltip. Enter or Space clicks its main area; the up
// and down arrows step its knob (a pair of arrow areas that repeat), left and right pick
// another knob where it has several.
const knobsOf = (gauge) => gauge.areas.filter((a) => a.kind === 'child' && (a.flags & REPEAT) && a.cursor === UP_ARROW)
  .sort((a, b) => a.box[0] - b.box[0]);
function mainAreaOf(gauge) {
  const clicked = gauge.areas.filter((a) => a.kind === 'child' && (a.flags & LEFT_CLICK));
  const plain = clicked.filter((a) => a.cursor !== UP_ARROW && a.cursor !== DOWN_ARROW);
  const size = (a) => a.box[2] * a.box[3];
  return (plain.length ? plain : clicked).sort((a, b) => size(b) - size(a))[0];
}

function focusableGauge(entry, gauge) {
  const box = document.createElement('div');
  box.className = 'gauge';
  box.tabIndex = 0;
  box.dataset.gauge = gauge.id;
  const knobs = knobsOf(gauge), main = mainAreaOf(gauge);
  box.setAttribute('role', knobs.length ? 'slider' : main ? 'button' : 'img');
  box.setAttribute('aria-label', gauge.name);
  let knob = 0;
  const readOut = () => {
    const at = { gauge, ...(main ? centreOf({ gauge, area: main }) : centreOf({ gauge, area: { box: [0, 0, 0, 0] } })) };
    send({ type: 'tooltip', g: gauge.id, x: at.x, y: at.y, seq: ++cockpit.tooltipSequence });
    cockpit.readingOut = { seq: cockpit.tooltipSequence, box };
  };
  box.addEventListener('focus', readOut);
  box.addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && main) {
      const { x, y } = centreOf({ gauge, area: main });
      send({ type: 'click', g: gauge.id, x, y, button: 'left' });
    } else if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && knobs.length) {
      stepArea(gauge, knobs[knob], event.key === 'ArrowUp');
    } else if ((event.key === 'ArrowLeft' || event.key === 'ArrowRight') && knobs.length > 1) {
      knob = (knob + (event.key === 'ArrowRight' ? 1 : knobs.length - 1)) % knobs.length;
      box.dataset.knob = knob;
    } else {
      return;
    }
    event.preventDefault();
    // What it reads after the cockpit has answered.
    entry.readAfterUpdate = readOut;
  });
  return box;
}

// A tooltip answer for the gauge in focus: its name and value, for a screen reader.
function takeReadOut(message) {
  const asked = cockpit.readingOut;
  if (!asked || asked.seq !== message.seq) return false;
  const gauge = cockpit.layout.gauges[message.g];
  const label = message.text ? `${gauge.name}: ${message.text}` : gauge.name;
  if (asked.box.getAttribute('aria-label') !== label) asked.box.setAttribute('aria-label', label);
  if (asked.box.getAttribute('role') === 'slider' && message.text) asked.box.setAttribute('aria-valuetext', message.text);
  return true;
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
  if (takeReadOut(message)) return;
  const tip = $('tooltip');
  if (message.seq !== cockpit.tooltipSequence || !hover || message.g !== hover.gauge.id ||
      (message.text == null && !hover.area)) {
    tip.hidden = true;
    return;
  }
  // An area the modules give no tooltip (a hot spot painted on the panel) is named by its gauge.
  if (message.text == null) showOutline();
  tip.textContent = message.text ?? hover.gauge.name;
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

// --- A cockpit display: connection, full screen, the screen kept on ----------------------

function showConnected(connected) {
  cockpit.connected = connected;
  document.body.classList.toggle('offline', !connected);
  $('offline').hidden = connected;
  keepScreenOn();
}

// The screen stays on while the cockpit is connected, if asked (remembered; off at first).
// A lock is let go by the browser when the page is hidden, so it is asked for again on return.
let wakeLock = null;
async function keepScreenOn() {
  const wanted = $('wake').checked && cockpit.connected && document.visibilityState === 'visible';
  if (wanted && !wakeLock && navigator.wakeLock) {
    wakeLock = 'asking';
    try {
      const lock = await navigator.wakeLock.request('screen');
      wakeLock = lock;
      lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
      if (!($('wake').checked && cockpit.connected)) keepScreenOn();
    } catch (error) {
      wakeLock = null;
      log(`the screen cannot be kept on: ${error.message}`, 'error');
      $('wake').checked = false;
    }
  } else if (!wanted && wakeLock && wakeLock !== 'asking') {
    const lock = wakeLock;
    wakeLock = null;
    lock.release();
  }
}
$('wake').checked = localStorage.getItem('cockpit.wake') === 'on';
$('wake').onchange = () => {
  localStorage.setItem('cockpit.wake', $('wake').checked ? 'on' : 'off');
  keepScreenOn();
};
document.addEventListener('visibilitychange', keepScreenOn);

$('fullscreen').onclick = () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch((error) => log(`no full screen: ${error.message}`, 'error'));
};
document.addEventListener('fullscreenchange', () => {
  $('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
});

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
