'use strict';
// A small media server that speaks the LiveKit signal protocol (the two-connection form), so
// that real clients can meet in a room on this machine. Test tooling only: it listens on
// loopback, accepts ICE only from this machine's own addresses, and exits by itself.
//
// Usage: node server.js --key KEY --port-file FILE [--port N] [--max-seconds S]
//        (the API secret comes from the environment: LIVEKIT_TEST_API_SECRET)

const http = require('http');
const os = require('os');
const crypto = require('crypto');
const fs = require('fs');
const { WebSocketServer } = require('ws');
const jose = require('jose');
const werift = require('werift');
const lk = require('@livekit/protocol');
const { qualityOfRid, PublishedVideo, VideoForwarder } = require('./video.js');

const SERVER_VERSION = '1.9.0';
const PROTOCOL_VERSION = 16;
const AUDIO_LEVEL_URI = 'urn:ietf:params:rtp-hdrext:ssrc-audio-level';
const VP8 = 'video/VP8';
const PUBLISH_CODECS = [new lk.Codec({ mime: 'audio/opus' }), new lk.Codec({ mime: VP8 })];
const SPEAKER_INTERVAL_MS = 300;
const SPEAKER_WINDOW_MS = 600;
// Quieter than this (in -dBov, as carried by the audio-level extension) is not speaking.
const SPEAKER_ACTIVE_DBOV = 45;

// ---------------------------------------------------------------- options

function parseArgs(argv) {
  const out = { port: 0, maxSeconds: 600, departureSeconds: 10, portFile: '' };
  for (let i = 0; i < argv.length; i += 2) {
    const k = argv[i], v = argv[i + 1];
    if (k === '--port') out.port = Number(v);
    else if (k === '--key') out.key = v;
    else if (k === '--max-seconds') out.maxSeconds = Number(v);
    else if (k === '--departure-seconds') out.departureSeconds = Number(v);
    else if (k === '--port-file') out.portFile = v;
    else throw new Error(`unknown option ${k}`);
  }
  return out;
}

const opts = parseArgs(process.argv.slice(2));
const apiKey = opts.key;
const apiSecret = process.env.LIVEKIT_TEST_API_SECRET || '';
if (!apiKey || !apiSecret) {
  console.error('an API key (--key) and secret (LIVEKIT_TEST_API_SECRET) are required');
  process.exit(2);
}
const secretKey = new TextEncoder().encode(apiSecret);
const nodeId = 'ND_' + randomId(8);

function log(...args) {
  const t = new Date().toISOString().slice(11, 23);
  console.log(t, ...args);
}

function randomId(n = 12) {
  const abc = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789';
  const bytes = crypto.randomBytes(n);
  let s = '';
  for (const b of bytes) s += abc[b % abc.length];
  return s;
}

// ---------------------------------------------------------------- tokens

class AuthError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

function bearerToken(req, url) {
  const header = req.headers['authorization'];
  if (header) {
    if (!header.startsWith('Bearer ')) {
      throw new AuthError(401, 'invalid authorization header. Must start with Bearer ');
    }
    return header.slice('Bearer '.length).trim();
  }
  return url.searchParams.get('access_token') || '';
}

async function verifyToken(token) {
  if (!token) throw new AuthError(401, 'no permissions to access the room');
  try {
    const { payload } = await jose.jwtVerify(token, secretKey, {
      algorithms: ['HS256'],
      issuer: apiKey,
      clockTolerance: 5,
    });
    return payload;
  } catch (err) {
    throw new AuthError(401, 'invalid authorization token');
  }
}

function grantOf(claims) {
  return claims.video || {};
}

function joinGrant(claims) {
  const video = grantOf(claims);
  if (!video.roomJoin || !video.room || !claims.sub) {
    throw new AuthError(401, 'no permissions to access the room');
  }
  return video;
}

function permissionFromGrant(video) {
  const flag = (v) => v === undefined || v === null ? true : Boolean(v);
  return new lk.ParticipantPermission({
    canSubscribe: flag(video.canSubscribe),
    canPublish: flag(video.canPublish),
    canPublishData: flag(video.canPublishData),
    hidden: Boolean(video.hidden),
    canUpdateMetadata: Boolean(video.canUpdateOwnMetadata),
  });
}

// ---------------------------------------------------------------- ICE limits

function ownAddresses() {
  const set = new Set(['127.0.0.1']);
  for (const list of Object.values(os.networkInterfaces())) {
    for (const a of list || []) set.add(a.address);
  }
  return set;
}

// Only this machine's own addresses are ever used as ICE peers.
function acceptableRemoteCandidate(candidate) {
  if (!candidate) return false;
  const parts = candidate.replace(/^candidate:/, '').split(' ');
  const address = parts[4];
  if (!address || address.endsWith('.local')) return false;
  return ownAddresses().has(address);
}

function loopbackOnlySdp(sdp) {
  return sdp
    .split('\r\n')
    .filter((line) => !line.startsWith('a=candidate:') || line.split(' ')[4] === '127.0.0.1')
    .join('\r\n');
}

function peerConfig() {
  return {
    iceServers: [],
    iceUseIpv6: false,
    iceAdditionalHostAddresses: ['127.0.0.1'],
    iceFilterCandidatePair: (pair) => pair.localCandidate.host === '127.0.0.1'
      && ownAddresses().has(pair.remoteCandidate.host),
    bundlePolicy: 'max-bundle',
    codecs: {
      audio: [
        new werift.RTCRtpCodecParameters({
          mimeType: 'audio/opus', clockRate: 48000, channels: 2, payloadType: 111,
          parameters: 'minptime=10;useinbandfec=1',
          rtcpFeedback: [],
        }),
      ],
      // Feedback as LiveKit offers it: retransmissions, picture-loss and full-intra requests, and
      // the transport-wide congestion control that lets the sender's estimate reach the layers.
      video: [
        new werift.RTCRtpCodecParameters({
          mimeType: VP8, clockRate: 90000, payloadType: 96,
          rtcpFeedback: [werift.useNACK(), werift.usePLI(), werift.useFIR(), werift.useTWCC()],
        }),
      ],
    },
    headerExtensions: {
      audio: [
        new werift.RTCRtpHeaderExtensionParameters({ id: 1, uri: 'urn:ietf:params:rtp-hdrext:sdes:mid' }),
        new werift.RTCRtpHeaderExtensionParameters({ id: 10, uri: AUDIO_LEVEL_URI }),
      ],
      // Simulcast layers are told apart by their stream id.
      video: [
        new werift.RTCRtpHeaderExtensionParameters({ id: 1, uri: 'urn:ietf:params:rtp-hdrext:sdes:mid' }),
        new werift.RTCRtpHeaderExtensionParameters({ id: 3, uri: 'http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01' }),
        new werift.RTCRtpHeaderExtensionParameters({ id: 4, uri: 'urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id' }),
        new werift.RTCRtpHeaderExtensionParameters({ id: 5, uri: 'urn:ietf:params:rtp-hdrext:sdes:repaired-rtp-stream-id' }),
      ],
    },
  };
}

// On an ICE restart offered by the client over a connection whose DTLS is up, werift resets
// the ICE agent but does not run the checks again; start them here.
function iceRestartCounts(pc) {
  return new Map(pc.dtlsTransports.map((d) => [d, d.iceTransport.iceRestarts]));
}

function restartIceChecks(pc, before) {
  for (const dtls of pc.dtlsTransports) {
    const ice = dtls.iceTransport;
    if (ice.iceRestarts !== (before.get(dtls) ?? 0) && dtls.state === 'connected') {
      ice.start().catch((err) => log(`ICE restart failed: ${err}`));
    }
  }
}

// mid -> { kind, trackId, audioLevelId, sending } from an offer's media sections.
function parseOfferMedia(sdp) {
  const sections = sdp.split(/\r?\nm=/).slice(1);
  const out = new Map();
  for (const section of sections) {
    const lines = section.split(/\r?\n/);
    const kind = lines[0].split(' ')[0];
    let mid, trackId, audioLevelId;
    let sending = !/^\S+ 0 /.test(lines[0]);
    for (const line of lines) {
      if (line === 'a=inactive' || line === 'a=recvonly') sending = false;
      if (line.startsWith('a=mid:')) mid = line.slice(6).trim();
      else if (line.startsWith('a=msid:')) trackId = line.slice(7).trim().split(' ')[1];
      else if (line.startsWith('a=extmap:') && line.includes(AUDIO_LEVEL_URI)) {
        audioLevelId = parseInt(line.slice(9), 10);
      } else if (!trackId && /^a=ssrc:\d+ msid:/.test(line)) {
        trackId = line.split(' ')[2];
      }
    }
    if (mid !== undefined) out.set(mid, { kind, trackId, audioLevelId, sending });
  }
  return out;
}

// ---------------------------------------------------------------- rooms

const rooms = new Map(); // name -> Room

class Room {
  constructor(name) {
    this.name = name;
    this.sid = 'RM_' + randomId();
    this.creationTime = BigInt(Math.floor(Date.now() / 1000));
    this.metadata = '';
    this.participants = new Map(); // identity -> Participant
    this.lastSpeakers = new Map(); // sid -> level
    this.speakerTimer = setInterval(() => this.updateSpeakers(), SPEAKER_INTERVAL_MS);
  }

  info() {
    const list = [...this.participants.values()];
    return new lk.Room({
      sid: this.sid,
      name: this.name,
      emptyTimeout: 300,
      departureTimeout: opts.departureSeconds,
      creationTime: this.creationTime,
      creationTimeMs: this.creationTime * 1000n,
      metadata: this.metadata,
      numParticipants: list.length,
      numPublishers: list.filter((p) => p.tracks.size > 0).length,
      enabledCodecs: PUBLISH_CODECS,
    });
  }

  visible(except) {
    return [...this.participants.values()].filter((p) => p !== except && !p.permission.hidden);
  }

  broadcastUpdate(participant, except) {
    if (participant.permission.hidden) {
      participant.send('update', new lk.ParticipantUpdate({ participants: [participant.info()] }));
      return;
    }
    const info = participant.info();
    for (const other of this.participants.values()) {
      if (other === except) continue;
      other.send('update', new lk.ParticipantUpdate({ participants: [info] }));
    }
  }

  updateSpeakers() {
    const now = Date.now();
    const levels = new Map();
    for (const p of this.participants.values()) {
      let best = 0;
      for (const t of p.tracks.values()) {
        if (t.info.muted || t.info.type !== lk.TrackType.AUDIO) continue;
        t.levels = t.levels.filter((s) => now - s.at <= SPEAKER_WINDOW_MS);
        if (t.levels.length === 0) continue;
        const mean = t.levels.reduce((a, s) => a + s.dbov, 0) / t.levels.length;
        if (mean > SPEAKER_ACTIVE_DBOV) continue;
        best = Math.max(best, Math.pow(10, -mean / 20));
      }
      if (best > 0) levels.set(p.sid, best);
    }
    const changed = levels.size !== this.lastSpeakers.size
      || [...levels].some(([sid, lvl]) => !this.lastSpeakers.has(sid)
        || Math.abs(this.lastSpeakers.get(sid) - lvl) > 0.05);
    if (!changed) return;
    const speakers = [...levels].map(([sid, level]) => new lk.SpeakerInfo({ sid, level, active: true }));
    for (const sid of this.lastSpeakers.keys()) {
      if (!levels.has(sid)) speakers.push(new lk.SpeakerInfo({ sid, level: 0, active: false }));
    }
    this.lastSpeakers = levels;
    log(`room ${this.name}: speakers ${speakers.map((x) => `${x.sid} ${x.active ? x.level.toFixed(3) : 'quiet'}`).join(', ')}`);
    for (const p of this.participants.values()) {
      p.send('speakersChanged', new lk.SpeakersChanged({ speakers }));
    }
  }

  remove(participant, reason) {
    if (this.participants.get(participant.identity) !== participant) return;
    this.participants.delete(participant.identity);
    participant.state = lk.ParticipantInfo_State.DISCONNECTED;
    participant.disconnectReason = reason;
    for (const t of participant.tracks.values()) {
      for (const other of this.participants.values()) other.unsubscribe(t);
    }
    this.broadcastUpdate(participant, participant);
    participant.dispose();
    log(`room ${this.name}: ${participant.identity} left (${lk.DisconnectReason[reason]})`);
    if (this.participants.size === 0) this.close();
  }

  close() {
    clearInterval(this.speakerTimer);
    if (rooms.get(this.name) === this) rooms.delete(this.name);
  }
}

function roomNamed(name, create) {
  let room = rooms.get(name);
  if (!room && create) {
    room = new Room(name);
    rooms.set(name, room);
  }
  return room;
}

// ---------------------------------------------------------------- participants

class Participant {
  constructor(room, claims, video, query) {
    this.room = room;
    this.sid = 'PA_' + randomId();
    this.identity = String(claims.sub);
    this.name = claims.name ? String(claims.name) : '';
    this.metadata = claims.metadata ? String(claims.metadata) : '';
    this.attributes = claims.attributes && typeof claims.attributes === 'object' ? claims.attributes : {};
    this.permission = permissionFromGrant(video);
    this.joinedAt = BigInt(Math.floor(Date.now() / 1000));
    this.version = 1;
    this.state = lk.ParticipantInfo_State.ACTIVE;
    this.disconnectReason = lk.DisconnectReason.UNKNOWN_REASON;
    this.autoSubscribe = query.get('auto_subscribe') !== '0';
    this.tracks = new Map(); // sid -> published track
    this.pendingByCid = new Map();
    this.subscriptions = new Map(); // track sid -> transceiver on our subscriber connection
    this.videoForwarders = new Map(); // track sid -> VideoForwarder, for subscribed video
    this.dataChannels = new Map(); // label -> channel (opened by the client on its publisher side)
    this.pendingData = []; // packets that came before the client's channel opened
    this.ws = null;
    this.departureTimer = null;
    this.disposed = false;
    this.subNegotiating = false;
    this.subRenegotiate = false;
    this.offerId = 0;
    this.pub = this.createPublisher();
    this.sub = null;
  }

  info() {
    return new lk.ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      state: this.state,
      tracks: [...this.tracks.values()].map((t) => t.info),
      metadata: this.metadata,
      attributes: this.attributes,
      joinedAt: this.joinedAt,
      joinedAtMs: this.joinedAt * 1000n,
      version: this.version,
      permission: this.permission,
      isPublisher: this.tracks.size > 0,
      kind: lk.ParticipantInfo_Kind.STANDARD,
      disconnectReason: this.disconnectReason,
    });
  }

  changed() {
    this.version += 1;
    this.room.broadcastUpdate(this);
  }

  send(kase, value) {
    if (!this.ws || this.ws.readyState !== this.ws.OPEN) return;
    const msg = new lk.SignalResponse({ message: { case: kase, value } });
    this.ws.send(msg.toBinary());
  }

  attach(ws) {
    if (this.departureTimer) clearTimeout(this.departureTimer);
    this.departureTimer = null;
    if (this.ws && this.ws !== ws) this.ws.terminate();
    this.ws = ws;
    ws.on('message', (data, isBinary) => {
      if (!isBinary) return;
      let req;
      try {
        req = lk.SignalRequest.fromBinary(new Uint8Array(data));
      } catch (err) {
        log(`${this.identity}: undecodable signal request`);
        return;
      }
      this.onSignal(req).catch((err) => log(`${this.identity}: ${req.message.case} failed: ${err.stack || err}`));
    });
    ws.on('close', () => {
      if (this.ws !== ws) return;
      this.ws = null;
      if (this.disposed) return;
      // The client may come back and resume within the departure timeout.
      this.departureTimer = setTimeout(
        () => this.room.remove(this, lk.DisconnectReason.SIGNAL_CLOSE),
        opts.departureSeconds * 1000);
    });
  }

  createPublisher() {
    const pc = new werift.RTCPeerConnection(peerConfig());
    pc.onIceCandidate.subscribe((c) => this.trickleOut(c, lk.SignalTarget.PUBLISHER));
    pc.onDataChannel.subscribe((dc) => {
      this.dataChannels.set(dc.label, dc);
      const flush = () => {
        if (dc.readyState !== 'open') return;
        const waiting = this.pendingData.filter((w) => w.label === dc.label);
        this.pendingData = this.pendingData.filter((w) => w.label !== dc.label);
        for (const w of waiting) dc.send(w.bytes);
      };
      dc.stateChanged.subscribe(flush);
      flush();
      dc.onMessage.subscribe((data) => {
        if (typeof data === 'string') return;
        this.onData(dc.label, data);
      });
    });
    const seen = new Set();
    const onTransceiver = (tr) => {
      if (seen.has(tr)) return;
      seen.add(tr);
      tr.onTrack.subscribe((track, transceiver) => {
        track.onReceiveRtp.subscribe((rtp) => this.onRtp(transceiver, rtp, track.rid));
      });
    };
    pc.onRemoteTransceiverAdded.subscribe(onTransceiver);
    pc.onTransceiverAdded.subscribe(onTransceiver);
    pc.connectionStateChange.subscribe((s) => log(`${this.identity}: publisher ${s}`));
    pc.iceConnectionStateChange.subscribe((s) => log(`${this.identity}: publisher ice ${s}`));
    return pc;
  }

  ensureSubscriber() {
    if (this.sub) return this.sub;
    const pc = new werift.RTCPeerConnection(peerConfig());
    pc.onIceCandidate.subscribe((c) => this.trickleOut(c, lk.SignalTarget.SUBSCRIBER));
    pc.connectionStateChange.subscribe((s) => log(`${this.identity}: subscriber ${s}`));
    this.sub = pc;
    return pc;
  }

  trickleOut(candidate, target) {
    if (!candidate || !candidate.candidate) return;
    const line = candidate.candidate.replace(/^candidate:/, '');
    if (line.split(' ')[4] !== '127.0.0.1') return;
    this.send('trickle', new lk.TrickleRequest({
      candidateInit: JSON.stringify({
        candidate: 'candidate:' + line,
        sdpMid: candidate.sdpMid ?? '0',
        sdpMLineIndex: candidate.sdpMLineIndex ?? 0,
      }),
      target,
    }));
  }

  async onSignal(req) {
    const { case: kase, value } = req.message;
    switch (kase) {
      case 'offer': return this.onPublisherOffer(value);
      case 'answer': return this.onSubscriberAnswer(value);
      case 'trickle': return this.onTrickle(value);
      case 'addTrack': return this.onAddTrack(value);
      case 'mute': return this.setMuted(value.sid, value.muted, false);
      case 'leave':
        this.room.remove(this, lk.DisconnectReason.CLIENT_INITIATED);
        return;
      case 'ping':
        this.send('pong', BigInt(Date.now()));
        return;
      case 'pingReq':
        this.send('pongResp', new lk.Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(Date.now()) }));
        return;
      case 'updateMetadata': return this.onUpdateMetadata(value);
      case 'subscription': return this.onUpdateSubscription(value);
      case 'trackSetting': return this.onTrackSetting(value);
      case 'syncState':
      case 'subscriptionPermission':
      case 'updateAudioTrack':
      case 'updateVideoTrack':
      case 'simulate':
        return;
      default:
        log(`${this.identity}: ignored ${kase}`);
    }
  }

  async onPublisherOffer(desc) {
    log(`${this.identity}: publisher offer ${desc.id}`);
    const media = parseOfferMedia(desc.sdp);
    const restarts = iceRestartCounts(this.pub);
    await this.pub.setRemoteDescription({ type: 'offer', sdp: desc.sdp });
    const answer = await this.pub.createAnswer();
    await this.pub.setLocalDescription(answer);
    restartIceChecks(this.pub, restarts);
    this.send('answer', new lk.SessionDescription({
      type: 'answer',
      sdp: loopbackOnlySdp(this.pub.localDescription.sdp),
      id: desc.id,
    }));
    let published = false;
    // A track the client stopped sending (its transceiver inactive or gone) is unpublished.
    for (const t of [...this.tracks.values()]) {
      const m = media.get(t.mid);
      if (m && m.sending && m.trackId) continue;
      this.tracks.delete(t.info.sid);
      for (const other of this.room.participants.values()) other.unsubscribe(t);
      published = true;
      log(`${this.identity}: unpublished ${t.info.sid} (${t.info.name})`);
    }
    for (const [mid, m] of media) {
      const pending = m.trackId && this.pendingByCid.get(m.trackId);
      if (!pending) continue;
      this.pendingByCid.delete(m.trackId);
      pending.info.mid = mid;
      pending.mid = mid;
      pending.audioLevelId = m.audioLevelId;
      this.tracks.set(pending.info.sid, pending);
      published = true;
      log(`${this.identity}: published ${pending.info.sid} (${pending.info.name}) on mid ${mid}`
        + (pending.video ? `, ${pending.info.width}x${pending.info.height}, layers `
          + pending.info.layers.map((l) => `${lk.VideoQuality[l.quality]} ${l.width}x${l.height}`).join(' ')
          : m.audioLevelId === undefined ? ', no audio levels' : ''));
    }
    if (published) {
      this.changed();
      for (const t of this.tracks.values()) {
        for (const other of this.room.participants.values()) {
          if (other !== this && other.autoSubscribe) other.subscribe(this, t);
        }
      }
    }
  }

  async onSubscriberAnswer(desc) {
    if (!this.sub) return;
    await this.sub.setRemoteDescription({ type: 'answer', sdp: desc.sdp });
    this.subNegotiating = false;
    if (this.subRenegotiate) {
      this.subRenegotiate = false;
      await this.negotiateSubscriber();
    }
  }

  async onTrickle(trickle) {
    let init;
    try {
      init = JSON.parse(trickle.candidateInit);
    } catch {
      return;
    }
    if (!acceptableRemoteCandidate(init.candidate)) return;
    const pc = trickle.target === lk.SignalTarget.SUBSCRIBER ? this.sub : this.pub;
    if (!pc) return;
    await pc.addIceCandidate({
      candidate: init.candidate,
      sdpMid: init.sdpMid,
      sdpMLineIndex: init.sdpMLineIndex,
    });
  }

  onAddTrack(req) {
    if (!this.permission.canPublish) {
      this.send('requestResponse', new lk.RequestResponse({
        reason: lk.RequestResponse_Reason.NOT_ALLOWED, message: 'does not have permission to publish',
      }));
      return;
    }
    const video = req.type === lk.TrackType.VIDEO;
    // Video: the size and layers the publisher announced (a single layer when it named none).
    const layers = video ? (req.layers.length ? req.layers : [new lk.VideoLayer({
      quality: lk.VideoQuality.HIGH, width: req.width, height: req.height,
    })]) : [];
    const info = new lk.TrackInfo({
      sid: 'TR_' + randomId(),
      type: req.type,
      name: req.name,
      muted: req.muted,
      source: req.source,
      disableDtx: req.disableDtx,
      stereo: req.stereo,
      disableRed: true,
      mimeType: video ? VP8 : 'audio/opus',
      width: video ? req.width : 0,
      height: video ? req.height : 0,
      simulcast: layers.length > 1,
      layers,
      stream: req.stream,
      audioFeatures: req.audioFeatures,
      version: new lk.TimedVersion({ unixMicro: BigInt(Date.now()) * 1000n }),
    });
    const pending = { info, cid: req.cid, owner: this, levels: [], video };
    if (video) pending.forwarding = new PublishedVideo(pending);
    this.pendingByCid.set(req.cid, pending);
    this.send('trackPublished', new lk.TrackPublishedResponse({ cid: req.cid, track: info }));
  }

  // A subscriber's choice for its video: disabled, or the layer (by quality or size) to receive.
  onTrackSetting(s) {
    for (const sid of s.trackSids) {
      const forwarder = this.videoForwarders.get(sid);
      if (!forwarder) continue;
      forwarder.setting(s, forwarder.published.track.info.layers);
    }
  }

  setMuted(trackSid, muted, fromServer) {
    const t = this.tracks.get(trackSid);
    if (!t) return false;
    if (fromServer) this.send('mute', new lk.MuteTrackRequest({ sid: trackSid, muted }));
    if (t.info.muted === muted) return true;
    t.info.muted = muted;
    this.changed();
    return true;
  }

  onUpdateMetadata(req) {
    const respond = (reason, message) => this.send('requestResponse', new lk.RequestResponse({
      requestId: req.requestId, reason, message,
    }));
    if (!this.permission.canUpdateMetadata) {
      respond(lk.RequestResponse_Reason.NOT_ALLOWED, 'does not have permission to update own metadata');
      return;
    }
    if (req.metadata) this.metadata = req.metadata;
    if (req.name) this.name = req.name;
    for (const [k, v] of Object.entries(req.attributes || {})) {
      if (v === '') delete this.attributes[k];
      else this.attributes[k] = v;
    }
    this.changed();
    respond(lk.RequestResponse_Reason.OK, '');
  }

  onUpdateSubscription(req) {
    const sids = new Set(req.trackSids);
    for (const pt of req.participantTracks || []) for (const s of pt.trackSids) sids.add(s);
    for (const sid of sids) {
      for (const other of this.room.participants.values()) {
        const t = other.tracks.get(sid);
        if (!t || other === this) continue;
        if (req.subscribe) this.subscribe(other, t);
        else this.unsubscribe(t);
      }
    }
  }

  subscribe(publisher, track) {
    if (this.subscriptions.has(track.info.sid) || !this.permission.canSubscribe || this.disposed) return;
    const pc = this.ensureSubscriber();
    const tr = pc.addTransceiver(track.info.type === lk.TrackType.VIDEO ? 'video' : 'audio', {
      direction: 'sendonly',
      streams: [{ id: `${publisher.sid}|${track.info.sid}` }],
    });
    tr.sender.trackId = track.info.sid;
    this.subscriptions.set(track.info.sid, tr);
    if (track.forwarding) {
      this.videoForwarders.set(track.info.sid, new VideoForwarder(track.forwarding, tr,
        (line) => log(`${this.identity}: ${track.info.sid} ${line}`)));
    }
    this.negotiateSubscriber().catch((err) => log(`${this.identity}: subscriber offer failed: ${err.stack || err}`));
  }

  unsubscribe(track) {
    const tr = this.subscriptions.get(track.info.sid);
    if (!tr) return;
    this.subscriptions.delete(track.info.sid);
    const forwarder = this.videoForwarders.get(track.info.sid);
    if (forwarder) forwarder.dispose();
    this.videoForwarders.delete(track.info.sid);
    if (this.disposed || !this.sub) return;
    try {
      this.sub.removeTrack(tr.sender);
    } catch (err) {
      log(`${this.identity}: removing ${track.info.sid}: ${err}`);
    }
    this.negotiateSubscriber().catch((err) => log(`${this.identity}: subscriber offer failed: ${err.stack || err}`));
  }

  async negotiateSubscriber() {
    if (!this.sub || this.disposed) return;
    if (this.subNegotiating) {
      this.subRenegotiate = true;
      return;
    }
    this.subNegotiating = true;
    const offer = await this.sub.createOffer();
    await this.sub.setLocalDescription(offer);
    this.offerId += 1;
    this.send('offer', new lk.SessionDescription({
      type: 'offer',
      sdp: loopbackOnlySdp(this.sub.localDescription.sdp),
      id: this.offerId,
    }));
  }

  onRtp(transceiver, rtp, rid) {
    let track;
    for (const t of this.tracks.values()) if (t.mid === transceiver.mid) track = t;
    if (!track) return;
    if (track.forwarding) {
      const quality = qualityOfRid(rid);
      track.forwarding.received(quality, transceiver.receiver, rtp);
      rtp.header.extensions = [];
      for (const other of this.room.participants.values()) {
        if (other === this) continue;
        const forwarder = other.videoForwarders.get(track.info.sid);
        if (forwarder) forwarder.forward(quality, rtp);
      }
      return;
    }
    if (track.audioLevelId !== undefined) {
      const ext = rtp.header.extensions.find((e) => e.id === track.audioLevelId);
      if (ext && ext.payload.length > 0) track.levels.push({ at: Date.now(), dbov: ext.payload[0] & 0x7f });
    }
    rtp.header.extensions = [];
    for (const other of this.room.participants.values()) {
      if (other === this) continue;
      const tr = other.subscriptions.get(track.info.sid);
      if (tr) tr.sender.sendRtp(rtp).catch(() => {});
    }
  }

  onData(label, bytes) {
    if (!this.permission.canPublishData) return;
    let packet;
    try {
      packet = lk.DataPacket.fromBinary(new Uint8Array(bytes));
    } catch {
      return;
    }
    packet.participantIdentity = this.identity;
    packet.participantSid = this.sid;
    let destinations = packet.destinationIdentities;
    if (packet.value.case === 'user') {
      const user = packet.value.value;
      user.participantIdentity = this.identity;
      user.participantSid = this.sid;
      if (!destinations.length) destinations = user.destinationIdentities;
    }
    const wanted = new Set(destinations);
    for (const other of this.room.participants.values()) {
      if (other === this) continue;
      if (wanted.size && !wanted.has(other.identity)) continue;
      other.deliverData(label, packet);
    }
  }

  deliverData(label, packet) {
    const dc = this.dataChannels.get(label);
    const bytes = Buffer.from(packet.toBinary());
    if (!dc || dc.readyState !== 'open') {
      // A participant that just joined may not have opened its channel yet: hold a few.
      if (this.pendingData.length < 100) this.pendingData.push({ label, bytes });
      return false;
    }
    dc.send(bytes);
    return true;
  }

  leave(reason, action) {
    this.send('leave', new lk.LeaveRequest({
      canReconnect: action !== lk.LeaveRequest_Action.DISCONNECT,
      reason,
      action,
    }));
  }

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    if (this.departureTimer) clearTimeout(this.departureTimer);
    const ws = this.ws;
    this.ws = null;
    if (ws) setTimeout(() => ws.close(), 100);
    for (const pc of [this.pub, this.sub]) if (pc) pc.close().catch(() => {});
  }
}

// ---------------------------------------------------------------- signal connection

function serverInfo() {
  return new lk.ServerInfo({
    edition: lk.ServerInfo_Edition.Standard,
    version: SERVER_VERSION,
    protocol: PROTOCOL_VERSION,
    nodeId,
    region: 'local',
  });
}

function sendRaw(ws, kase, value) {
  ws.send(new lk.SignalResponse({ message: { case: kase, value } }).toBinary());
}

function onSignalConnection(ws, claims, video, url) {
  const room = roomNamed(video.room, true);
  const identity = String(claims.sub);
  const existing = room.participants.get(identity);

  if (url.searchParams.get('reconnect') === '1') {
    const sid = url.searchParams.get('sid');
    if (existing && existing.sid === sid && !existing.disposed) {
      existing.attach(ws);
      sendRaw(ws, 'reconnect', new lk.ReconnectResponse({
        iceServers: [],
        clientConfiguration: new lk.ClientConfiguration({}),
        serverInfo: serverInfo(),
      }));
      // Everyone still here, so the client keeps them across the resume.
      existing.send('update', new lk.ParticipantUpdate({
        participants: [existing.info(), ...room.visible(existing).map((p) => p.info())],
      }));
      log(`room ${room.name}: ${identity} resumed`);
      return;
    }
    // Nothing to resume: ask for a full reconnection.
    sendRaw(ws, 'leave', new lk.LeaveRequest({
      canReconnect: true,
      reason: lk.DisconnectReason.STATE_MISMATCH,
      action: lk.LeaveRequest_Action.RECONNECT,
    }));
    setTimeout(() => ws.close(), 100);
    return;
  }

  if (existing) {
    existing.leave(lk.DisconnectReason.DUPLICATE_IDENTITY, lk.LeaveRequest_Action.DISCONNECT);
    room.remove(existing, lk.DisconnectReason.DUPLICATE_IDENTITY);
  }
  const liveRoom = roomNamed(video.room, true);
  const participant = new Participant(liveRoom, claims, video, url.searchParams);
  liveRoom.participants.set(identity, participant);
  participant.attach(ws);
  participant.send('join', new lk.JoinResponse({
    room: liveRoom.info(),
    participant: participant.info(),
    otherParticipants: liveRoom.visible(participant).map((p) => p.info()),
    serverVersion: SERVER_VERSION,
    iceServers: [],
    subscriberPrimary: false,
    pingTimeout: 15,
    pingInterval: 5,
    serverInfo: serverInfo(),
    serverRegion: 'local',
    clientConfiguration: new lk.ClientConfiguration({}),
    enabledPublishCodecs: PUBLISH_CODECS,
  }));
  log(`room ${liveRoom.name}: ${identity} joined as ${participant.sid}`);
  liveRoom.broadcastUpdate(participant, participant);
  if (participant.autoSubscribe) {
    for (const other of liveRoom.participants.values()) {
      if (other === participant) continue;
      for (const t of other.tracks.values()) participant.subscribe(other, t);
    }
  }
}

// ---------------------------------------------------------------- room service (Twirp, JSON)

function participantOf(roomName, identity) {
  const room = rooms.get(roomName);
  const p = room && room.participants.get(identity);
  if (!p) throw new AuthError(404, 'participant does not exist');
  return p;
}

const roomService = {
  ListRooms: { req: lk.ListRoomsRequest, grant: 'roomList', run: (r) => new lk.ListRoomsResponse({
    rooms: [...rooms.values()].filter((room) => !r.names.length || r.names.includes(room.name)).map((room) => room.info()),
  }) },
  DeleteRoom: { req: lk.DeleteRoomRequest, grant: 'roomCreate', run: (r) => {
    const room = rooms.get(r.room);
    if (room) {
      for (const p of [...room.participants.values()]) {
        p.leave(lk.DisconnectReason.ROOM_DELETED, lk.LeaveRequest_Action.DISCONNECT);
        room.remove(p, lk.DisconnectReason.ROOM_DELETED);
      }
      room.close();
    }
    return new lk.DeleteRoomResponse({});
  } },
  ListParticipants: { req: lk.ListParticipantsRequest, grant: 'roomAdmin', run: (r) => {
    const room = rooms.get(r.room);
    return new lk.ListParticipantsResponse({
      participants: room ? [...room.participants.values()].map((p) => p.info()) : [],
    });
  } },
  GetParticipant: { req: lk.RoomParticipantIdentity, grant: 'roomAdmin', run: (r) => participantOf(r.room, r.identity).info() },
  RemoveParticipant: { req: lk.RoomParticipantIdentity, grant: 'roomAdmin', run: (r) => {
    const p = participantOf(r.room, r.identity);
    p.leave(lk.DisconnectReason.PARTICIPANT_REMOVED, lk.LeaveRequest_Action.DISCONNECT);
    p.room.remove(p, lk.DisconnectReason.PARTICIPANT_REMOVED);
    return new lk.RemoveParticipantResponse({});
  } },
  MutePublishedTrack: { req: lk.MuteRoomTrackRequest, grant: 'roomAdmin', run: (r) => {
    const p = participantOf(r.room, r.identity);
    if (!p.setMuted(r.trackSid, r.muted, true)) throw new AuthError(404, 'track does not exist');
    return new lk.MuteRoomTrackResponse({ track: p.tracks.get(r.trackSid).info });
  } },
  UpdateParticipant: { req: lk.UpdateParticipantRequest, grant: 'roomAdmin', run: (r) => {
    const p = participantOf(r.room, r.identity);
    if (r.metadata) p.metadata = r.metadata;
    if (r.name) p.name = r.name;
    for (const [k, v] of Object.entries(r.attributes || {})) {
      if (v === '') delete p.attributes[k];
      else p.attributes[k] = v;
    }
    if (r.permission) {
      p.permission = r.permission;
      if (!r.permission.canPublish) {
        for (const t of [...p.tracks.values()]) {
          p.tracks.delete(t.info.sid);
          for (const other of p.room.participants.values()) other.unsubscribe(t);
          p.send('trackUnpublished', new lk.TrackUnpublishedResponse({ trackSid: t.info.sid }));
        }
      }
      if (!r.permission.canSubscribe) {
        for (const other of p.room.participants.values()) {
          for (const t of other.tracks.values()) p.unsubscribe(t);
        }
      }
    }
    p.version += 1;
    p.send('update', new lk.ParticipantUpdate({ participants: [p.info()] }));
    p.room.broadcastUpdate(p, p);
    return p.info();
  } },
  SendData: { req: lk.SendDataRequest, grant: 'roomAdmin', run: (r) => {
    const room = rooms.get(r.room);
    if (!room) throw new AuthError(404, 'room does not exist');
    const reliable = r.kind !== lk.DataPacket_Kind.LOSSY;
    const packet = new lk.DataPacket({
      kind: r.kind,
      destinationIdentities: r.destinationIdentities,
      value: { case: 'user', value: new lk.UserPacket({
        payload: r.data, topic: r.topic, destinationIdentities: r.destinationIdentities,
      }) },
    });
    const wanted = new Set(r.destinationIdentities);
    const sids = new Set(r.destinationSids);
    for (const p of room.participants.values()) {
      if ((wanted.size || sids.size) && !wanted.has(p.identity) && !sids.has(p.sid)) continue;
      p.deliverData(reliable ? '_reliable' : '_lossy', packet);
    }
    return new lk.SendDataResponse({});
  } },
  UpdateRoomMetadata: { req: lk.UpdateRoomMetadataRequest, grant: 'roomAdmin', run: (r) => {
    const room = rooms.get(r.room);
    if (!room) throw new AuthError(404, 'room does not exist');
    room.metadata = r.metadata;
    for (const p of room.participants.values()) p.send('roomUpdate', new lk.RoomUpdate({ room: room.info() }));
    return room.info();
  } },
};

// Test-only controls beyond the room service.
const controls = {
  // Cuts a client's signal connection without a leave, as a network failure would.
  DropConnection: (body) => {
    const p = participantOf(body.room, body.identity);
    if (p.ws) p.ws.terminate();
    return {};
  },
};

async function checkAdmin(req, url, grant, roomName) {
  const claims = await verifyToken(bearerToken(req, url));
  const video = grantOf(claims);
  if (!video[grant]) throw new AuthError(401, 'permissions denied');
  if (grant === 'roomAdmin' && video.room && roomName && video.room !== roomName) {
    throw new AuthError(401, 'permissions denied');
  }
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > 1 << 20) {
        reject(new AuthError(413, 'request too large'));
        req.destroy();
      } else chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function reply(res, status, body, type = 'text/plain') {
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

function twirpError(res, err) {
  const status = err.status || 500;
  const code = { 401: 'unauthenticated', 404: 'not_found', 413: 'malformed' }[status] || 'internal';
  reply(res, status, JSON.stringify({ code, msg: err.message }), 'application/json');
}

async function onHttp(req, res) {
  const url = new URL(req.url, 'http://127.0.0.1');
  try {
    if (url.pathname === '/' && req.method === 'GET') return reply(res, 200, 'OK');
    if (url.pathname === '/rtc/validate' && req.method === 'GET') {
      const claims = await verifyToken(bearerToken(req, url));
      joinGrant(claims);
      return reply(res, 200, 'success');
    }
    let m = url.pathname.match(/^\/twirp\/livekit\.RoomService\/(\w+)$/);
    if (m && req.method === 'POST') {
      const method = roomService[m[1]];
      if (!method) throw new AuthError(404, 'unknown method');
      const text = await readBody(req);
      const request = method.req.fromJson(text ? JSON.parse(text) : {}, { ignoreUnknownFields: true });
      await checkAdmin(req, url, method.grant, request.room);
      const result = method.run(request);
      return reply(res, 200, JSON.stringify(result.toJson({ emitDefaultValues: false })), 'application/json');
    }
    m = url.pathname.match(/^\/control\/(\w+)$/);
    if (m && req.method === 'POST') {
      const control = controls[m[1]];
      if (!control) throw new AuthError(404, 'unknown control');
      const text = await readBody(req);
      const body = text ? JSON.parse(text) : {};
      await checkAdmin(req, url, 'roomAdmin', body.room);
      return reply(res, 200, JSON.stringify(control(body)), 'application/json');
    }
    reply(res, 404, 'not found');
  } catch (err) {
    if (url.pathname.startsWith('/twirp/') || url.pathname.startsWith('/control/')) return twirpError(res, err);
    reply(res, err.status || 500, err.status ? err.message : 'internal error');
  }
}

function refuseUpgrade(socket, status, message) {
  const text = { 401: 'Unauthorized', 404: 'Not Found', 500: 'Internal Server Error' }[status] || 'Error';
  socket.end(`HTTP/1.1 ${status} ${text}\r\nContent-Type: text/plain\r\nContent-Length: ${Buffer.byteLength(message)}\r\nConnection: close\r\n\r\n${message}`);
}

const wss = new WebSocketServer({ noServer: true, maxPayload: 4 << 20 });

async function onUpgrade(req, socket, head) {
  const url = new URL(req.url, 'http://127.0.0.1');
  // Only the two-connection protocol is spoken here; clients fall back to it on a 404.
  if (url.pathname !== '/rtc') return refuseUpgrade(socket, 404, 'not found');
  let claims, video;
  try {
    claims = await verifyToken(bearerToken(req, url));
    video = joinGrant(claims);
  } catch (err) {
    log(`refused a signal connection: ${err.message}`);
    return refuseUpgrade(socket, err.status || 500, err.message);
  }
  wss.handleUpgrade(req, socket, head, (ws) => onSignalConnection(ws, claims, video, url));
}

// ---------------------------------------------------------------- start

const server = http.createServer((req, res) => {
  onHttp(req, res).catch((err) => reply(res, 500, String(err)));
});
server.on('upgrade', (req, socket, head) => {
  onUpgrade(req, socket, head).catch(() => socket.destroy());
});
server.listen(opts.port, '127.0.0.1', () => {
  const port = server.address().port;
  log(`listening on 127.0.0.1:${port}`);
  if (opts.portFile) fs.writeFileSync(opts.portFile, `${port}\n`);
});

function shutdown() {
  for (const room of [...rooms.values()]) {
    for (const p of [...room.participants.values()]) {
      p.leave(lk.DisconnectReason.SERVER_SHUTDOWN, lk.LeaveRequest_Action.DISCONNECT);
      p.dispose();
    }
    room.close();
  }
  server.close();
  setTimeout(() => process.exit(0), 200).unref();
}
process.on('SIGTERM', shutdown);
process.on('SIGINT', shutdown);
setTimeout(() => {
  log('lifetime over');
  shutdown();
}, opts.maxSeconds * 1000).unref();
