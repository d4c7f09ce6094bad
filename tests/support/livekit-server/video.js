'use strict';
// Video forwarding of the test server: which simulcast layer each subscriber gets, switched on
// key frames with sequence numbers and timestamps kept continuous, and key-frame requests to the
// publisher when a subscriber starts, switches or reports a picture loss.

const lk = require('@livekit/protocol');

const RID_QUALITY = { q: lk.VideoQuality.LOW, h: lk.VideoQuality.MEDIUM, f: lk.VideoQuality.HIGH };
// A layer that sent nothing for this long is taken as paused by its encoder.
const LAYER_STALE_MS = 1000;
// Repeated key-frame requests for one layer are at least this far apart.
const KEYFRAME_REQUEST_GAP_MS = 300;
const VIDEO_CLOCK_PER_MS = 90;

// A stream without a rid is the track's only layer, which LiveKit calls HIGH.
function qualityOfRid(rid) {
  return rid && rid in RID_QUALITY ? RID_QUALITY[rid] : lk.VideoQuality.HIGH;
}

// The first packet of a VP8 key frame (RFC 7741: start of partition 0, inverse key-frame bit
// clear in the payload header).
function isVp8KeyFrameStart(payload) {
  if (!payload || payload.length < 1) return false;
  const first = payload[0];
  const start = (first & 0x10) !== 0;
  const partition = first & 0x07;
  if (!start || partition !== 0) return false;
  let at = 1;
  if (first & 0x80) {
    if (payload.length < 2) return false;
    const ext = payload[1];
    at = 2;
    if (ext & 0x80) at += payload.length > at && (payload[at] & 0x80) ? 2 : 1;
    if (ext & 0x40) at += 1;
    if (ext & 0x30) at += 1;
  }
  return payload.length > at && (payload[at] & 0x01) === 0;
}

// The layers a publisher's video track sends, as they arrive.
class PublishedVideo {
  constructor(track) {
    this.track = track; // the server's published-track record
    this.layers = new Map(); // quality -> { ssrc, receiver, lastAt, keyAskedAt }
  }

  received(quality, receiver, rtp) {
    let layer = this.layers.get(quality);
    if (!layer) {
      layer = { ssrc: rtp.header.ssrc, receiver, lastAt: 0, keyAskedAt: 0 };
      this.layers.set(quality, layer);
    }
    layer.ssrc = rtp.header.ssrc;
    layer.receiver = receiver;
    layer.lastAt = Date.now();
  }

  // The best live layer at or below `wanted`, else the lowest live one; null when none is live.
  choose(wanted) {
    const now = Date.now();
    const live = [...this.layers.keys()].filter((q) => now - this.layers.get(q).lastAt <= LAYER_STALE_MS)
      .sort((a, b) => a - b);
    if (live.length === 0) return null;
    const below = live.filter((q) => q <= wanted);
    return below.length ? below[below.length - 1] : live[0];
  }

  askKeyFrame(quality) {
    const layer = this.layers.get(quality);
    if (!layer || !layer.receiver) return;
    const now = Date.now();
    if (now - layer.keyAskedAt < KEYFRAME_REQUEST_GAP_MS) return;
    layer.keyAskedAt = now;
    layer.receiver.sendRtcpPLI(layer.ssrc).catch(() => {});
  }
}

// What one subscriber receives of one video track.
class VideoForwarder {
  constructor(published, transceiver, log) {
    this.published = published;
    this.tr = transceiver;
    this.log = log;
    this.disabled = false;
    this.wanted = lk.VideoQuality.HIGH;
    this.current = null; // the layer being forwarded
    this.lastSentAt = 0;
    this.unsubscribe = transceiver.sender.onPictureLossIndication.subscribe(() => {
      if (this.current !== null) this.published.askKeyFrame(this.current);
    });
  }

  // A subscriber's track setting: disabled, or a quality or size to receive.
  setting(s, layers) {
    this.disabled = Boolean(s.disabled);
    if (s.width || s.height) this.wanted = qualityForSize(layers, s.width, s.height);
    else this.wanted = s.quality;
    if (this.disabled) this.current = null;
    this.log(`settings: ${this.disabled ? 'disabled' : `quality ${lk.VideoQuality[this.wanted]}`}`);
    const target = this.target();
    if (target !== null && target !== this.current) this.published.askKeyFrame(target);
  }

  target() {
    return this.disabled ? null : this.published.choose(this.wanted);
  }

  forward(quality, rtp) {
    const target = this.target();
    if (target === null) return;
    if (target !== this.current && quality === target) {
      if (isVp8KeyFrameStart(rtp.payload)) {
        const step = this.lastSentAt ? Math.max(1, Math.round((Date.now() - this.lastSentAt) * VIDEO_CLOCK_PER_MS)) : 1;
        this.tr.sender.replaceRTP(rtp.header, true, step);
        if (this.current !== null || this.lastSentAt) this.log(`switched to ${lk.VideoQuality[target]}`);
        this.current = target;
      } else {
        this.published.askKeyFrame(target);
      }
    }
    if (quality !== this.current) return;
    this.lastSentAt = Date.now();
    this.tr.sender.sendRtp(rtp).catch(() => {});
  }

  dispose() {
    if (this.unsubscribe) this.unsubscribe.unSubscribe();
  }
}

// The layer whose size covers the one asked for, else the largest.
function qualityForSize(layers, width, height) {
  const sorted = [...(layers || [])].sort((a, b) => a.quality - b.quality);
  for (const l of sorted) if (l.width >= width && l.height >= height) return l.quality;
  return sorted.length ? sorted[sorted.length - 1].quality : lk.VideoQuality.HIGH;
}

module.exports = { qualityOfRid, isVp8KeyFrameStart, PublishedVideo, VideoForwarder };
