// WebSocket clients of `panelhost serve` for the server tests, and a bound for their waits.
import WebSocket from 'ws';
import { SAFETY_NET } from './harness.js';

export const socketUrl = (port) => `ws://127.0.0.1:${port}/socket`;

// A client that keeps every message it gets, parsed; resolves once the layout and the
// first full state are in.
export function client(port, options = {}) {
  const ws = new WebSocket(socketUrl(port), options);
  const messages = [];
  let cycle = 0;  // the last told
  const closed = new Promise((resolve) => ws.on('close', (code) => resolve(code)));
  const ready = new Promise((resolve, reject) => {
    ws.on('error', reject);
    ws.on('message', (data) => {
      const message = JSON.parse(data.toString());
      messages.push(message);
      if (message.type === 'state') cycle = message.cycle;
      if (messages.some((m) => m.type === 'layout') && messages.some((m) => m.type === 'state' && m.full)) resolve();
    });
  });
  // The next message after now that `holds`.
  const next = (type, holds = () => true) => within(new Promise((resolve) => {
    const look = (data) => {
      const message = JSON.parse(data.toString());
      if (message.type !== type || !holds(message)) return;
      ws.off('message', look);
      resolve(message);
    };
    ws.on('message', look);
  }), SAFETY_NET, `a ${type} message`);
  // Steps the cockpit; resolves with the state message of the cycle reached.
  const step = (cycles = 1) => {
    const reached = cycle + cycles;
    const told = next('state', (m) => m.cycle >= reached);
    ws.send(JSON.stringify({ type: 'step', cycles }));
    return told;
  };
  return { ws, messages, ready, closed, next, step, cycle: () => cycle };
}

// A safety net for a wait that never comes true; the waits themselves are on conditions.
export const within = (promise, ms, what) => {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: not within ${ms} ms`)), ms); }),
  ]);
};
