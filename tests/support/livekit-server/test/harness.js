'use strict';
// Starts and stops the test server for the Node tests, by the process id start.sh prints.
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const path = require('path');
const tokens = require('../token.js');

const here = path.resolve(__dirname, '..');

function startServer() {
  const key = 'devkey';
  const secret = crypto.randomBytes(24).toString('hex');
  const env = { ...process.env, LIVEKIT_TEST_API_SECRET: secret, QORVEL_LIVEKIT_MAX_SECONDS: '240' };
  const out = execFileSync(path.join(here, 'start.sh'), [key], { env, encoding: 'utf8' }).trim();
  const [port, pid] = out.split(' ').map(Number);
  return {
    url: `ws://127.0.0.1:${port}`,
    httpUrl: `http://127.0.0.1:${port}`,
    pid,
    join: (room, identity, name) => tokens.joinToken(key, secret, room, identity, name, 600),
    admin: (room) => tokens.adminToken(key, secret, room, 600),
    mint: (fields) => tokens.mint({ key, secret, ...fields }),
    stop: () => execFileSync(path.join(here, 'stop.sh'), [String(pid)]),
  };
}

async function roomService(server, method, body, room) {
  const res = await fetch(`${server.httpUrl}/twirp/livekit.RoomService/${method}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${await server.admin(room)}` },
    body: JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method}: ${res.status} ${text}`);
  return JSON.parse(text);
}

async function control(server, action, body) {
  const res = await fetch(`${server.httpUrl}/control/${action}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${await server.admin(body.room)}` },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${action}: ${res.status} ${await res.text()}`);
}

module.exports = { startServer, roomService, control };
