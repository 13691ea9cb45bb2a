// The pilot's hands on the stick, pedals and throttle from the page: the keyboard, a gamepad
// or joystick (the Gamepad API), and an on-screen stick and rudder for touch. The trims stay
// on the panel's own trim wheels. What the hands do goes to the server as {"type":"fly"}
// messages, at most one every SEND_GAP ms (what moves in between goes with the next one),
// so a held key or a busy gamepad stays well within the server's rate of messages.

const SEND_GAP = 50;            // ms
const KEY_DEFLECTION = 0.5;     // of the stick's or pedals' travel while an arrow key is held
const KEY_FULL_DEFLECTION = 1;  // with Shift
const THROTTLE_STEP = 0.1;      // of the lever's travel per press
const DEAD_ZONE = 0.05;         // a gamepad axis nearer its middle than this reads as centred

// What each key does, as the page shows it. Stick forward pitches the nose down.
export const KEY_MAP = [
  { keys: ['ArrowUp'], axis: 'elevator', sign: 1, says: 'stick forward (nose down)' },
  { keys: ['ArrowDown'], axis: 'elevator', sign: -1, says: 'stick back (nose up)' },
  { keys: ['ArrowLeft'], axis: 'aileron', sign: -1, says: 'stick left' },
  { keys: ['ArrowRight'], axis: 'aileron', sign: 1, says: 'stick right' },
  { keys: [',', 'z'], axis: 'rudder', sign: -1, says: 'left pedal' },
  { keys: ['.', 'x'], axis: 'rudder', sign: 1, says: 'right pedal' },
  { keys: ['PageUp', '+', '='], throttle: THROTTLE_STEP, says: 'throttle open a step' },
  { keys: ['PageDown', '-'], throttle: -THROTTLE_STEP, says: 'throttle closed a step' },
];
const keyNames = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→' };

// Starts taking the pilot's hands; `send` sends a message to the server. Returns what the
// page shows of the flight (for tests: window.cockpit.flying).
export function startFlying(send) {
  const flying = { stick: { elevator: 0, aileron: 0, rudder: 0 }, flight: null, sent: 0, waiting: false };
  const outbox = messageOutbox(send, flying);
  showKeyMap();
  takeKeyboard(flying, outbox);
  takeGamepads(outbox);
  takeTouchStick(outbox);
  return flying;
}

// The flight model's truth as the server tells it, for the pilot's eye.
export function showFlight(flying, flight) {
  flying.flight = flight;
  const text = `${flight.altitude} m, ${flight.airspeed} km/h${flight.on_ground ? ', on the ground' : ''}`;
  const shown = document.getElementById('flight-truth');
  if (shown && shown.textContent !== text) shown.textContent = text;
}

// The stick's axes and the throttle's moves, sent together no more often than SEND_GAP.
function messageOutbox(send, flying) {
  let pending = null, lastSent = -Infinity, timer = null;
  const flush = () => {
    timer = null;
    flying.waiting = false;
    if (!pending) return;
    if ('throttle_by' in pending) pending.throttle_by = Math.max(-1, Math.min(1, pending.throttle_by));
    send({ type: 'fly', ...pending });
    pending = null;
    lastSent = performance.now();
    ++flying.sent;
  };
  return {
    stick(axes) {
      Object.assign(flying.stick, axes);
      pending = { ...pending, ...axes };
      this.soon();
    },
    throttle(fraction) {
      pending = { ...pending, throttle: fraction };
      delete pending.throttle_by;
      this.soon();
    },
    throttleBy(step) {
      pending = { ...pending };
      if ('throttle' in pending) pending.throttle = Math.max(0, Math.min(1, pending.throttle + step));
      else pending.throttle_by = (pending.throttle_by ?? 0) + step;
      this.soon();
    },
    soon() {
      flying.waiting = true;
      if (timer !== null) return;
      const wait = lastSent + SEND_GAP - performance.now();
      if (wait <= 0) flush();
      else timer = setTimeout(flush, wait);
    },
  };
}

function showKeyMap() {
  const list = document.getElementById('flight-keys');
  if (!list) return;
  for (const row of KEY_MAP) {
    const item = document.createElement('li');
    const keys = document.createElement('kbd');
    keys.textContent = row.keys.map((k) => keyNames[k] ?? k).join(' ');
    item.append(keys, ` ${row.says}`);
    list.append(item);
  }
  const shift = document.createElement('li');
  shift.textContent = `Stick and pedals go ${KEY_DEFLECTION * 100} % of their travel while held, all of it with Shift; ` +
                      'the trims are the panel\'s own wheels.';
  list.append(shift);
}

// Held keys deflect the stick and pedals; let go, they centre. Typing in a field flies nothing.
function takeKeyboard(flying, outbox) {
  const held = new Map();  // key → its row
  const rowOf = (key) => KEY_MAP.find((row) => row.keys.includes(key.length === 1 ? key.toLowerCase() : key));
  const axesNow = (shift) => {
    const axes = { elevator: 0, aileron: 0, rudder: 0 };
    for (const row of held.values()) axes[row.axis] += row.sign * (shift ? KEY_FULL_DEFLECTION : KEY_DEFLECTION);
    for (const axis of Object.keys(axes)) axes[axis] = Math.max(-1, Math.min(1, axes[axis]));
    return axes;
  };
  const typing = (event) => event.target instanceof HTMLElement && event.target.closest('input, textarea, select');
  document.addEventListener('keydown', (event) => {
    if (typing(event) || event.ctrlKey || event.metaKey || event.altKey) return;
    const row = rowOf(event.key);
    if (!row) return;
    event.preventDefault();
    if (row.throttle) {
      outbox.throttleBy(row.throttle);
      return;
    }
    if (event.repeat && held.has(event.key)) return;
    held.set(event.key, row);
    outbox.stick(axesNow(event.shiftKey));
  });
  const letGo = (event) => {
    if (!held.delete(event.key)) return;
    outbox.stick(axesNow(event.shiftKey));
  };
  document.addEventListener('keyup', letGo);
  // The page losing the keyboard lets every key go.
  window.addEventListener('blur', () => {
    if (!held.size) return;
    held.clear();
    outbox.stick(axesNow(false));
  });
}

// A gamepad or joystick: the first two axes the stick (forward is negative, as the Gamepad API
// has it), the third the pedals (a twist grip or a second stick's sideways), the fourth the
// throttle (forward open). An axis is sent only when it moves, so the keyboard and the panel's
// lever work beside a gamepad whose axes rest.
function takeGamepads(outbox) {
  const last = new Map();  // gamepad index → its axes as last sent
  const centred = (value) => (Math.abs(value) < DEAD_ZONE ? 0 : value);
  const poll = () => {
    let any = false;
    for (const pad of navigator.getGamepads?.() ?? []) {
      if (!pad || !pad.connected) continue;
      any = true;
      const a = pad.axes;
      const now = {
        aileron: centred(a[0] ?? 0),
        elevator: -centred(a[1] ?? 0),
        rudder: centred(a[2] ?? 0),
        throttle: a.length > 3 ? (1 - a[3]) / 2 : null,
      };
      const before = last.get(pad.index);
      last.set(pad.index, now);
      if (!before) continue;
      const moved = {};
      for (const axis of ['elevator', 'aileron', 'rudder'])
        if (Math.abs(now[axis] - before[axis]) > 0.01) moved[axis] = Math.round(now[axis] * 1000) / 1000;
      if (Object.keys(moved).length) outbox.stick(moved);
      if (now.throttle !== null && Math.abs(now.throttle - before.throttle) > 0.01)
        outbox.throttle(Math.max(0, Math.min(1, Math.round(now.throttle * 1000) / 1000)));
    }
    if (any) requestAnimationFrame(poll);
  };
  window.addEventListener('gamepadconnected', () => requestAnimationFrame(poll));
}

// The on-screen stick (a square: up is forward) and rudder bar: a finger or the mouse
// deflects them, and letting go centres them.
function takeTouchStick(outbox) {
  const dragged = (id, toAxes) => {
    const area = document.getElementById(id);
    if (!area) return;
    const knob = area.querySelector('.knob');
    const place = (x, y) => {
      knob.style.left = `${(x + 1) * 50}%`;
      knob.style.top = `${(y + 1) * 50}%`;
    };
    const move = (event) => {
      const box = area.getBoundingClientRect();
      const x = Math.max(-1, Math.min(1, ((event.clientX - box.left) / box.width) * 2 - 1));
      const y = Math.max(-1, Math.min(1, ((event.clientY - box.top) / box.height) * 2 - 1));
      place(x, area.classList.contains('bar') ? 0 : y);
      outbox.stick(toAxes(Math.round(x * 100) / 100, Math.round(y * 100) / 100));
    };
    area.addEventListener('pointerdown', (event) => {
      area.setPointerCapture(event.pointerId);
      move(event);
    });
    area.addEventListener('pointermove', (event) => {
      if (area.hasPointerCapture(event.pointerId)) move(event);
    });
    const centre = () => {
      place(0, 0);
      outbox.stick(toAxes(0, 0));
    };
    area.addEventListener('pointerup', centre);
    area.addEventListener('pointercancel', centre);
  };
  dragged('touch-stick', (x, y) => ({ aileron: x, elevator: -y }));
  dragged('touch-rudder', (x) => ({ rudder: x }));
}
