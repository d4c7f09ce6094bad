'use strict';
// The test server checked with LiveKit's own Node client: two clients meet in a room and a
// tone published by one reaches the other.
const test = require('node:test');
const assert = require('node:assert');
const {
  Room, RoomEvent, AudioSource, AudioFrame, AudioStream, LocalAudioTrack,
  TrackPublishOptions, TrackSource, TrackKind, DisconnectReason, dispose,
} = require('@livekit/rtc-node');
const { startServer, roomService, control } = require('./harness.js');

const RATE = 48000;
const FRAME = 480; // 10 ms

function until(emitter, event, predicate = () => true, ms = 15000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      emitter.off(event, on);
      reject(new Error(`no ${event} within ${ms} ms`));
    }, ms);
    function on(...args) {
      if (!predicate(...args)) return;
      clearTimeout(timer);
      emitter.off(event, on);
      resolve(args);
    }
    emitter.on(event, on);
  });
}

function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} within ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Feeds a sine tone to the source in real time until stopped.
function playTone(source, hz, amplitude) {
  let running = true;
  let n = 0;
  const done = (async () => {
    const start = Date.now();
    let frames = 0;
    while (running) {
      const data = new Int16Array(FRAME);
      for (let i = 0; i < FRAME; i++, n++) {
        data[i] = Math.round(amplitude * 32767 * Math.sin((2 * Math.PI * hz * n) / RATE));
      }
      await source.captureFrame(new AudioFrame(data, RATE, 1, FRAME));
      frames += 1;
      const ahead = start + frames * 10 - Date.now();
      if (ahead > 0) await new Promise((r) => setTimeout(r, ahead));
    }
  })();
  return async () => {
    running = false;
    await done;
  };
}

function level(samples) {
  let sum = 0;
  for (let i = 0; i < samples.length; i++) sum += samples[i] * samples[i];
  return Math.sqrt(sum / samples.length) / 32768;
}

// The strongest frequency between 100 Hz and 2 kHz by a spectrum scan (Goertzel per 5 Hz step),
// which a gap or glitch under load does not fool the way zero crossings can.
function pitch(samples) {
  let best = 0;
  let hz = 0;
  for (let f = 100; f <= 2000; f += 5) {
    const coeff = 2 * Math.cos((2 * Math.PI * f) / RATE);
    let s1 = 0;
    let s2 = 0;
    for (let i = 0; i < samples.length; i++) {
      const s0 = samples[i] + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    if (power > best) {
      best = power;
      hz = f;
    }
  }
  return hz;
}

// Collects `ms` of audio from the stream once it carries sound. The first `settleMs` of sound
// are dropped: the receiver's jitter buffer speeds up and stretches playout while it fills,
// which shifts the zero-crossing count.
async function listen(stream, ms, settleMs = 300) {
  const skip = (RATE * settleMs) / 1000;
  const need = (RATE * ms) / 1000;
  const out = [];
  let heard = 0;
  let collected = 0;
  for await (const frame of stream) {
    if (heard === 0 && level(frame.data) < 0.01) continue;
    heard += frame.data.length;
    if (heard <= skip) continue;
    out.push(Int16Array.from(frame.data));
    collected += frame.data.length;
    if (collected >= need) break;
  }
  const all = new Int16Array(collected);
  let at = 0;
  for (const part of out) {
    all.set(part, at);
    at += part.length;
  }
  // A single accelerated or expanded stretch still skews the whole; the median of 100 ms
  // windows does not move with it.
  const window = RATE / 10;
  const rates = [];
  for (let i = 0; i + window <= all.length; i += window) rates.push(pitch(all.subarray(i, i + window)));
  rates.sort((a, b) => a - b);
  return { rms: level(all), hz: rates.length > 0 ? rates[Math.floor(rates.length / 2)] : pitch(all) };
}

test('a tone published by alice reaches bob', { timeout: 90000 }, async () => {
  const server = startServer();
  const alice = new Room();
  const bob = new Room();
  let stopTone = async () => {};
  try {
    await alice.connect(server.url, await server.join('lobby', 'alice', 'Alice'), { autoSubscribe: true, dynacast: false });
    await bob.connect(server.url, await server.join('lobby', 'bob', 'Bob'), { autoSubscribe: true, dynacast: false });
    assert.deepStrictEqual([...bob.remoteParticipants.values()].map((p) => p.identity), ['alice']);
    assert.strictEqual(bob.name, 'lobby');

    const subscribed = until(bob, RoomEvent.TrackSubscribed, (track) => track.kind === TrackKind.KIND_AUDIO);
    const source = new AudioSource(RATE, 1);
    const track = LocalAudioTrack.createAudioTrack('microphone', source);
    const options = new TrackPublishOptions();
    options.source = TrackSource.SOURCE_MICROPHONE;
    stopTone = playTone(source, 440, 0.3);
    await alice.localParticipant.publishTrack(track, options);

    const [remoteTrack, , participant] = await subscribed;
    assert.strictEqual(participant.identity, 'alice');
    const stream = new AudioStream(remoteTrack, { sampleRate: RATE, numChannels: 1 });
    const heard = await within(listen(stream, 1000), 20000, 'no sound');
    assert.ok(heard.rms > 0.1, `level ${heard.rms}`);
    assert.ok(Math.abs(heard.hz - 440) < 20, `frequency ${heard.hz}`);
  } finally {
    await stopTone();
    await bob.disconnect().catch(() => {});
    await alice.disconnect().catch(() => {});
    server.stop();
  }
});

test('the room: speakers, data, metadata, mute, leave, removal, reconnection', { timeout: 120000 }, async (t) => {
  const server = startServer();
  const connect = async (identity) => {
    const room = new Room();
    await room.connect(server.url, await server.join('squad', identity, identity), { autoSubscribe: true, dynacast: false });
    return room;
  };
  const alice = await connect('alice');
  const bob = await connect('bob');
  const source = new AudioSource(RATE, 1);
  const options = new TrackPublishOptions();
  options.source = TrackSource.SOURCE_MICROPHONE;
  const stopTone = playTone(source, 440, 0.3);
  try {
    const subscribed = until(bob, RoomEvent.TrackSubscribed);
    const aliceSpeaks = until(bob, RoomEvent.ActiveSpeakersChanged,
      (speakers) => speakers.some((p) => p.identity === 'alice'), 30000);
    const publication = await alice.localParticipant.publishTrack(
      LocalAudioTrack.createAudioTrack('microphone', source), options);
    await subscribed;

    await t.test('a bad token is refused', async () => {
      const room = new Room();
      const forged = await server.mint({ identity: 'eve', video: { room: 'squad', roomJoin: true } });
      const wrong = forged.slice(0, -4) + (forged.endsWith('AAAA') ? 'BBBB' : 'AAAA');
      await assert.rejects(room.connect(server.url, wrong, { autoSubscribe: true, dynacast: false }));
      const res = await fetch(`${server.httpUrl}/rtc/validate?access_token=${wrong}`);
      assert.strictEqual(res.status, 401);
      assert.strictEqual(await res.text(), 'invalid authorization token');
    });

    await t.test('active speakers name alice while she sends', async () => {
      await aliceSpeaks;
    });

    await t.test('data carries the sender, a server packet none', async () => {
      const fromAlice = until(bob, RoomEvent.DataReceived);
      await alice.localParticipant.publishData(new TextEncoder().encode('hi bob'), { reliable: true, topic: 'chat' });
      const [payload, participant, , topic] = await fromAlice;
      assert.strictEqual(new TextDecoder().decode(payload), 'hi bob');
      assert.strictEqual(participant && participant.identity, 'alice');
      assert.strictEqual(topic, 'chat');

      const fromServer = until(bob, RoomEvent.DataReceived);
      await roomService(server, 'SendData', {
        room: 'squad', data: Buffer.from('notice').toString('base64'), kind: 'RELIABLE', topic: 'server',
      }, 'squad');
      const [payload2, participant2] = await fromServer;
      assert.strictEqual(new TextDecoder().decode(payload2), 'notice');
      assert.strictEqual(participant2, undefined);
    });

    await t.test('metadata set by the server reaches the others', async () => {
      const changed = until(bob, RoomEvent.ParticipantMetadataChanged, (m, p) => p.identity === 'alice');
      await roomService(server, 'UpdateParticipant', { room: 'squad', identity: 'alice', metadata: 'away' }, 'squad');
      const [metadata] = await changed;
      assert.strictEqual(metadata, 'away');
    });

    await t.test('the server mutes alice and bob sees it', async () => {
      const muted = until(bob, RoomEvent.TrackMuted, (pub, p) => p.identity === 'alice');
      await roomService(server, 'MutePublishedTrack', {
        room: 'squad', identity: 'alice', trackSid: publication.sid, muted: true,
      }, 'squad');
      await muted;
      const unmuted = until(bob, RoomEvent.TrackUnmuted, (pub, p) => p.identity === 'alice');
      await roomService(server, 'MutePublishedTrack', {
        room: 'squad', identity: 'alice', trackSid: publication.sid, muted: false,
      }, 'squad');
      await unmuted;
    });

    await t.test('a dropped connection reconnects', async () => {
      const reconnected = until(bob, RoomEvent.Reconnected, () => true, 30000);
      await control(server, 'DropConnection', { room: 'squad', identity: 'bob' });
      await reconnected;
      const fromAlice = until(bob, RoomEvent.DataReceived);
      await alice.localParticipant.publishData(new TextEncoder().encode('still here'), { reliable: true });
      assert.strictEqual(new TextDecoder().decode((await fromAlice)[0]), 'still here');
    });

    await t.test('a publisher leaves, the others see it go, and hear it again when it is back', async () => {
      for (let round = 0; round < 2; round++) {
        const carol = await connect('carol');
        const carolSource = new AudioSource(RATE, 1);
        const stopCarol = playTone(carolSource, 660, 0.3);
        try {
          const heard = until(bob, RoomEvent.TrackSubscribed, (track, pub, p) => p.identity === 'carol');
          await carol.localParticipant.publishTrack(
            LocalAudioTrack.createAudioTrack('microphone', carolSource), options);
          const [carolTrack] = await heard;
          const tone = await within(
            listen(new AudioStream(carolTrack, { sampleRate: RATE, numChannels: 1 }), 500), 20000, 'no sound');
          assert.ok(Math.abs(tone.hz - 660) < 30, `frequency ${tone.hz}`);
        } finally {
          await stopCarol();
        }
        const unsubscribed = until(bob, RoomEvent.TrackUnsubscribed, (track, pub, p) => p.identity === 'carol');
        const gone = until(alice, RoomEvent.ParticipantDisconnected, (p) => p.identity === 'carol');
        await carol.disconnect();
        await gone;
        await unsubscribed;
      }
    });

    await t.test('the server removes bob with the reason', async () => {
      const ended = until(bob, RoomEvent.Disconnected);
      const gone = until(alice, RoomEvent.ParticipantDisconnected, (p) => p.identity === 'bob');
      await roomService(server, 'RemoveParticipant', { room: 'squad', identity: 'bob' }, 'squad');
      const [reason] = await ended;
      assert.strictEqual(reason, DisconnectReason.PARTICIPANT_REMOVED);
      await gone;
    });
  } finally {
    await stopTone();
    await bob.disconnect().catch(() => {});
    await alice.disconnect().catch(() => {});
    server.stop();
  }
});

test.after(async () => {
  await dispose();
});
