// The instructor's station: a page of its own on the cockpit's socket, which says it is the
// instructor (the server lets only its own machine do so) and is then told the failures;
// students' pages are not. Freeze and reposition are the cockpit's own pause and resets.
const $ = (id) => document.getElementById(id);

export const station = { socket: null, failures: null, controls: null, lesson: null, errors: [] };
window.station = station;

function send(message) {
  if (station.socket?.readyState === WebSocket.OPEN) station.socket.send(JSON.stringify(message));
}

function connect() {
  const socket = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/socket`);
  station.socket = socket;
  socket.onopen = () => {
    $('status').textContent = 'connected';
    send({ type: 'instructor' });
  };
  socket.onclose = () => {
    $('status').textContent = 'disconnected: reload to connect again';
  };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.type === 'failures') showFailures(message);
    else if (message.type === 'controls') showControls(message);
    else if (message.type === 'lesson') saveLesson(message.scenario);
    else if (message.type === 'error') {
      station.errors.push(message.message);
      $('error').textContent = message.message;
    }
  };
}

// The condition picked above the table, as the arm message has it.
function condition() {
  const number = Number($('number').value);
  const [kind, quantity] = $('condition').value.split(' ');
  if (kind === 'after') return { after: number };
  return { when: quantity, [kind]: number };
}

function button(text, onclick) {
  const b = document.createElement('button');
  b.textContent = text;
  b.onclick = onclick;
  return b;
}

function showFailures(message) {
  station.failures = message;
  const choice = $('condition');
  if (choice.options.length === 1) {
    for (const q of message.quantities)
      for (const kind of ['above', 'below'])
        choice.add(new Option(`when ${q.name} ${kind === 'above' ? '>' : '<'} (${q.unit})`, `${kind} ${q.name}`));
  }
  const rows = message.failures.map((failure) => {
    const row = document.createElement('tr');
    row.dataset.name = failure.name;
    const name = document.createElement('td');
    name.textContent = failure.name;
    name.title = failure.what;
    const state = document.createElement('td');
    state.className = `state ${failure.state}`;
    state.textContent = failure.state;
    const actions = document.createElement('td');
    actions.append(
      button('Arm', () => send({ type: 'arm', name: failure.name, ...condition() })),
      button('Trigger', () => send({ type: 'fail', name: failure.name })),
      button('Repair', () => send({ type: 'repair', name: failure.name })));
    row.append(name, state, actions);
    return row;
  });
  $('failures').replaceChildren(...rows);
  $('listing').replaceChildren(...message.listing.map((line) => Object.assign(document.createElement('li'), { textContent: line })));
}

function showControls(controls) {
  station.controls = controls;
  $('freeze').textContent = controls.paused ? 'Unfreeze' : 'Freeze';
  $('freeze').setAttribute('aria-pressed', String(controls.paused));
  $('reset-cold').classList.toggle('current', controls.start === 'cold');
  $('reset-cruise').classList.toggle('current', controls.start === 'cruise');
}

// The server writes the lesson; the page hands it to the browser as a download.
function saveLesson(scenario) {
  station.lesson = scenario;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([scenario], { type: 'text/plain' }));
  link.download = 'lesson.scenario';
  link.click();
  URL.revokeObjectURL(link.href);
}

$('freeze').onclick = () => send({ type: station.controls?.paused ? 'resume' : 'pause' });
$('reset-cold').onclick = () => send({ type: 'reset', to: 'cold' });
$('reset-cruise').onclick = () => send({ type: 'reset', to: 'cruise' });
$('lesson').onclick = () => send({ type: 'lesson' });
$('repair-all').onclick = () => send({ type: 'repair', name: 'all' });
connect();
