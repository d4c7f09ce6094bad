'use strict';
// Video through the test server, checked with LiveKit's own Node client: alice shares a
// simulcast screen, bob receives the layer he asks for, nothing while disabled, and the picture
// again once enabled.
const test = require('node:test');
const assert = require('node:assert');
const {
  Room, RoomEvent, VideoSource, VideoFrame, VideoStream, VideoBufferType, LocalVideoTrack,
  TrackPublishOptions, TrackSource, TrackKind, VideoCodec, dispose,
} = require('@livekit/rtc-node');
const { startServer } = require('./harness.js');

const WIDTH = 1280;
const HEIGHT = 720;
const FPS = 15;
const COLOUR = [40, 160, 220]; // the pattern's background, RGB
const QUALITY = { LOW: 0, MEDIUM: 1, HIGH: 2 };

// Pushes a moving pattern (a white bar over a flat colour) in real time until stopped.
function playPattern(source) {
  let running = true;
  const data = new Uint8Array(WIDTH * HEIGHT * 4);
  const done = (async () => {
    const start = Date.now();
    for (let n = 0; running; n++) {
      for (let i = 0; i < WIDTH * HEIGHT; i++) {
        data[i * 4] = COLOUR[0];
        data[i * 4 + 1] = COLOUR[1];
        data[i * 4 + 2] = COLOUR[2];
        data[i * 4 + 3] = 255;
      }
      const bar = (n * 16) % (WIDTH - 32);
      for (let y = 0; y < HEIGHT; y++) data.fill(255, (y * WIDTH + bar) * 4, (y * WIDTH + bar + 32) * 4);
      source.captureFrame(new VideoFrame(data, WIDTH, HEIGHT, VideoBufferType.RGBA));
      const ahead = start + ((n + 1) * 1000) / FPS - Date.now();
      if (ahead > 0) await new Promise((r) => setTimeout(r, ahead));
    }
  })();
  return async () => {
    running = false;
    await done;
  };
}

// Reads frames from the stream in the background; the last one and the count so far.
function watch(track) {
  const stream = new VideoStream(track);
  const seen = { count: 0, last: null, at: 0 };
  const reader = stream.getReader();
  (async () => {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      seen.count += 1;
      seen.last = value.frame;
      seen.at = Date.now();
    }
  })().catch(() => {});
  seen.stop = () => reader.cancel().catch(() => {});
  return seen;
}

async function until(predicate, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (predicate()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${what} within ${ms} ms`);
}

// The mean colour of a frame's left half in RGB (the bar moves, so a third of the width is left
// out around it by taking the median row colour of a sample).
function meanColour(frame) {
  const rgba = frame.convert(VideoBufferType.RGBA);
  const sums = [0, 0, 0];
  let n = 0;
  for (let y = 0; y < rgba.height; y += 8) {
    for (let x = 0; x < rgba.width; x += 8) {
      const i = (y * rgba.width + x) * 4;
      if (rgba.data[i] > 200 && rgba.data[i + 1] > 200) continue; // the bar
      sums[0] += rgba.data[i];
      sums[1] += rgba.data[i + 1];
      sums[2] += rgba.data[i + 2];
      n += 1;
    }
  }
  return sums.map((s) => s / n);
}

function ffi() {
  return globalThis._ffiClientInstance;
}

function setQuality(publication, quality) {
  ffi().request({ message: { case: 'setRemoteTrackPublicationQuality', value: {
    trackPublicationHandle: publication.ffiHandle.handle, quality,
  } } });
}

function setEnabled(publication, enabled) {
  ffi().request({ message: { case: 'enableRemoteTrackPublication', value: {
    trackPublicationHandle: publication.ffiHandle.handle, enabled,
  } } });
}

test('a simulcast screen share: layers, disable and enable', { timeout: 120000 }, async (t) => {
  const server = startServer();
  const alice = new Room();
  const bob = new Room();
  let stopPattern = async () => {};
  let seen;
  try {
    await alice.connect(server.url, await server.join('share', 'alice', 'Alice'), { autoSubscribe: true, dynacast: false });
    await bob.connect(server.url, await server.join('share', 'bob', 'Bob'), { autoSubscribe: true, dynacast: false });

    const subscribed = new Promise((resolve) => bob.on(RoomEvent.TrackSubscribed, (track, pub) => {
      if (track.kind === TrackKind.KIND_VIDEO) resolve([track, pub]);
    }));
    const source = new VideoSource(WIDTH, HEIGHT);
    const options = new TrackPublishOptions({
      source: TrackSource.SOURCE_SCREENSHARE,
      simulcast: true,
      videoCodec: VideoCodec.VP8,
      videoEncoding: { maxBitrate: 2_000_000n, maxFramerate: FPS },
    });
    stopPattern = playPattern(source);
    await alice.localParticipant.publishTrack(LocalVideoTrack.createVideoTrack('screen', source), options);
    const [track, publication] = await subscribed;

    await t.test('the track is advertised as VP8 with its size and layers', () => {
      assert.strictEqual(publication.mimeType, 'video/VP8');
      assert.strictEqual(publication.source, TrackSource.SOURCE_SCREENSHARE);
      assert.strictEqual(publication.info.width, WIDTH);
      assert.strictEqual(publication.info.height, HEIGHT);
      assert.ok(publication.info.simulcasted, 'simulcast');
    });

    seen = watch(track);
    await t.test('bob sees the full picture in the pattern\'s colour', async () => {
      await until(() => seen.last && seen.last.width === WIDTH, 20000, 'no full-size frame');
      const [r, g, b] = meanColour(seen.last);
      assert.ok(Math.abs(r - COLOUR[0]) < 20 && Math.abs(g - COLOUR[1]) < 20 && Math.abs(b - COLOUR[2]) < 20,
        `mean colour ${r} ${g} ${b}`);
    });

    await t.test('the low layer is the smaller picture, high the full one again', async () => {
      setQuality(publication, QUALITY.LOW);
      await until(() => seen.last && seen.last.width === WIDTH / 2, 15000, 'no low-layer frame');
      assert.strictEqual(seen.last.height, HEIGHT / 2);
      setQuality(publication, QUALITY.HIGH);
      await until(() => seen.last && seen.last.width === WIDTH, 15000, 'no full-size frame again');
    });

    await t.test('disabled, nothing arrives; enabled, the picture is back within a second', async () => {
      setEnabled(publication, false);
      await new Promise((r) => setTimeout(r, 500));
      const before = seen.count;
      await new Promise((r) => setTimeout(r, 1000));
      assert.ok(seen.count - before <= 1, `${seen.count - before} frames while disabled`);
      const enabledAt = Date.now();
      setEnabled(publication, true);
      await until(() => seen.count > before + 1 && seen.at > enabledAt, 5000, 'no frame after enabling');
      assert.ok(seen.at - enabledAt < 1000, `first frame ${seen.at - enabledAt} ms after enabling`);
    });
  } finally {
    if (seen) seen.stop();
    await stopPattern();
    await bob.disconnect().catch(() => {});
    await alice.disconnect().catch(() => {});
    server.stop();
  }
});

test.after(async () => {
  await dispose();
});
