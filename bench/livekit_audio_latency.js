'use strict';
// Audio latency and client CPU through the LiveKit test server, with LiveKit's Node client
// (the same prebuilt engine the app loads). Each client runs in its own process.
//
//   node bench/livekit_audio_latency.js
//
// Alice sends 100 tone bursts (40 ms of 1 kHz every 200 ms); bob's stream is read frame by frame.
// Latency: from the moment a burst's first frame is handed to alice's engine to the moment
// that sound comes out of bob's stream (median and spread of 100 bursts). CPU: each client's
// process time per second of wall time, first connected without publishing (the baseline), then
// with the microphone published.
const path = require('path');
const { fork, execFileSync } = require('child_process');
const { createRequire } = require('module');

const serverDir = path.resolve(__dirname, '../tests/support/livekit-server');
const need = createRequire(path.join(serverDir, 'package.json'));

const RATE = 48000;
const FRAME = 480;
const BURSTS = 100;
const PERIOD_FRAMES = 20; // 200 ms
const BURST_FRAMES = 4; // 40 ms
const BASELINE_MS = 5000;

const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function cpuMs() {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
}

async function client(role, url, token) {
  const rtc = need('@livekit/rtc-node');
  const room = new rtc.Room();
  const send = (m) => process.send(m);
  let stop = false;
  let go;
  const published = new Promise((r) => { go = r; });
  const stopped = new Promise((r) => {
    process.on('message', (m) => {
      if (m.cmd === 'cpu') send({ cpu: cpuMs(), at: now() });
      if (m.cmd === 'publish') go();
      if (m.cmd === 'stop') {
        stop = true;
        r();
      }
    });
  });
  if (role === 'bob') {
    room.on(rtc.RoomEvent.TrackSubscribed, async (track) => {
      const stream = new rtc.AudioStream(track, { sampleRate: RATE, numChannels: 1 });
      let quiet = 0;
      for await (const frame of stream) {
        const at = now();
        const d = frame.data;
        let idx = -1;
        for (let i = 0; i < d.length; i++) if (Math.abs(d[i]) > 3000) { idx = i; break; }
        if (idx >= 0 && quiet >= 10) send({ heard: at - ((d.length - idx) * 1000) / RATE });
        quiet = idx >= 0 ? 0 : quiet + 1;
        if (stop) break;
      }
    });
  }
  await room.connect(url, token, { autoSubscribe: true, dynacast: false });
  send({ connected: true });
  if (role === 'alice') {
    await published;
    const source = new rtc.AudioSource(RATE, 1);
    const options = new rtc.TrackPublishOptions();
    options.source = rtc.TrackSource.SOURCE_MICROPHONE;
    const track = rtc.LocalAudioTrack.createAudioTrack('microphone', source);
    const silence = new Int16Array(FRAME);
    const start = now();
    let frames = 0;
    let n = 0;
    const publishing = room.localParticipant.publishTrack(track, options).then(() => send({ published: now() }));
    while (!stop) {
      const phase = frames % PERIOD_FRAMES;
      let data = silence;
      if (phase < BURST_FRAMES) {
        data = new Int16Array(FRAME);
        for (let i = 0; i < FRAME; i++, n++) data[i] = Math.round(16000 * Math.sin((2 * Math.PI * 1000 * n) / RATE));
      }
      if (phase === 0) send({ sent: now() });
      await source.captureFrame(new rtc.AudioFrame(data, RATE, 1, FRAME));
      frames += 1;
      const ahead = start + frames * 10 - now();
      if (ahead > 0) await sleep(ahead);
    }
    await publishing;
  } else {
    await stopped;
  }
  await room.disconnect();
  await rtc.dispose();
  process.exit(0);
}

function median(list) {
  const s = [...list].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function percentile(list, p) {
  const s = [...list].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((s.length * p) / 100))];
}

function serverCpuMs(pid) {
  // The server runs under `timeout`; its node child does the work.
  const child = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).trim().split('\n')[0];
  const fields = require('fs').readFileSync(`/proc/${child}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);
  return (ticks * 1000) / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
}

async function main() {
  const { startServer } = need('./test/harness.js');
  const server = startServer();
  const kids = {};
  const inbox = { sent: [], heard: [] };
  const spawn = async (role) => {
    const token = await server.join('bench', role, role);
    const kid = fork(__filename, ['--client', role, server.url, token], { stdio: 'inherit' });
    kids[role] = kid;
    await new Promise((resolve) => kid.on('message', (m) => {
      if (m.connected) resolve();
      if (m.sent) inbox.sent.push(m.sent);
      if (m.heard) inbox.heard.push(m.heard);
    }));
  };
  const cpu = (role) => new Promise((resolve) => {
    const on = (m) => {
      if (m.cpu === undefined) return;
      kids[role].off('message', on);
      resolve(m);
    };
    kids[role].on('message', on);
    kids[role].send({ cmd: 'cpu' });
  });
  const cpuShare = async (ms) => {
    const before = { alice: await cpu('alice'), bob: await cpu('bob'), server: serverCpuMs(server.pid), at: now() };
    await sleep(ms);
    const after = { alice: await cpu('alice'), bob: await cpu('bob'), server: serverCpuMs(server.pid), at: now() };
    const wall = after.at - before.at;
    return {
      alice: (100 * (after.alice.cpu - before.alice.cpu)) / wall,
      bob: (100 * (after.bob.cpu - before.bob.cpu)) / wall,
      server: (100 * (after.server - before.server)) / wall,
    };
  };
  try {
    await spawn('bob');
    await spawn('alice');
    await sleep(1000);
    const baseline = await cpuShare(BASELINE_MS);
    kids.alice.send({ cmd: 'publish' });
    while (inbox.heard.length === 0) await sleep(50);
    inbox.sent.length = 0;
    inbox.heard.length = 0;
    const t0 = now();
    const publishing = cpuShare(BURSTS * 200);
    const [load] = await Promise.all([publishing]);
    const wall = now() - t0;
    // Pair each burst heard with the latest burst sent before it.
    const latencies = [];
    for (const h of inbox.heard) {
      const s = inbox.sent.filter((t) => t <= h).pop();
      if (s !== undefined && h - s < 1000) latencies.push(h - s);
    }
    const use = latencies.slice(0, BURSTS);
    console.log(`bursts sent ${inbox.sent.length}, heard ${inbox.heard.length} in ${(wall / 1000).toFixed(1)} s`);
    console.log(`latency alice capture -> bob stream: median ${median(use).toFixed(1)} ms, ` +
      `p10 ${percentile(use, 10).toFixed(1)} ms, p90 ${percentile(use, 90).toFixed(1)} ms (${use.length} bursts)`);
    console.log(`CPU, % of one core   connected only   microphone published`);
    for (const who of ['alice', 'bob', 'server']) {
      console.log(`  ${who.padEnd(8)}            ${baseline[who].toFixed(1).padStart(5)}            ${load[who].toFixed(1).padStart(5)}`);
    }
    console.log(`(${require('os').cpus().length} cores: ${require('os').cpus()[0].model})`);
  } finally {
    for (const kid of Object.values(kids)) kid.send({ cmd: 'stop' });
    await sleep(1500);
    for (const kid of Object.values(kids)) kid.kill();
    server.stop();
  }
}

if (process.argv[2] === '--client') {
  client(process.argv[3], process.argv[4], process.argv[5]).catch((err) => {
    console.error(err);
    process.exit(1);
  });
} else {
  main().then(() => process.exit(0), (err) => {
    console.error(err);
    process.exit(1);
  });
}
