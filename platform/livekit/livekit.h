#pragma once

// The media-room interface: everything a voice session asks of a LiveKit client, with two
// implementations behind it.
//
//   - createLiveKitEngine() (engine/engine_factory.h): LiveKit's own client engine, a prebuilt
//     library loaded at the first createRoom() (or device list, or local track); nothing is
//     loaded before. When it cannot be loaded, those calls throw
//     LiveKitError(engineUnavailable) with a readable message, and nothing else breaks.
//   - SimulatedEngine (simulated/simulated_engine.h): an in-process room for tests, scripted
//     through its concrete classes, with every asynchronous operation holdable or made to fail.
//
// Use:
//   std::shared_ptr<MediaEngine> engine = ...;         // one per process
//   std::shared_ptr<Room> room = co_await engine->createRoom(options);
//   QObject listener;                                   // dispose the listener: delete it
//   QObject::connect(room.get(), &Room::disconnected, &listener, [](DisconnectReason r) {...});
//   QObject::connect(room.get(), &Room::changed, &listener, [...] { resync(); });
//   co_await room->connect(url, token);                 // throws LiveKitError
//   co_await room->localParticipant()->setMicrophoneEnabled(true, captureOptions);
//   ...
//   co_await room->disconnect();                        // idempotent, never throws
//   co_await room->dispose();                           // idempotent
//
// Ownership: rooms, participants, publications, tracks and visualisers are shared_ptrs. Keep a
// shared_ptr across every co_await so a coroutine never resumes on a deleted object. A disposed
// room stays a valid object: its participants and tracks stay readable and every operation on
// them throws LiveKitError(disposed).
//
// Audio: the real engine captures and plays through Qt Multimedia (engine/audio_io.h): captured
// 10 ms frames run through WebRTC's processing (echo cancellation against what is played, gain
// control, noise suppression) and the track's gain before the engine's native source; received
// streams are mixed with their own volumes for the selected output. Devices are Qt Multimedia's
// (MediaDevice::deviceId is QAudioDevice::id()).
//
// Threads: everything lives on the thread that made the engine (the Qt main thread); signals
// are emitted there, also when the engine's own threads produced the event.
//
// Events: Room emits changed() after every change of itself, its participants or publications
// (the "change listener"), and the typed events in between. Participants, publications and
// tracks emit their own changed() too. Signals carry shared_ptrs; a slot may keep them.
//
// Data packets: DataPacket::participant is the sender as the transport names it, and null for
// packets the server sent itself. Nothing in the payload decides it.
//
// Volumes are on WebRTC's scale, 0 to 5 (1 unchanged). Visualiser bands are 0 to 1.
//
// Errors: every operation that can fail throws LiveKitError; code() tells engineUnavailable,
// connectFailed, cancelled (overtaken by a disconnect or dispose), disposed and the rest apart.

#include "platform/livekit/media_engine.h"
#include "platform/livekit/room.h"
#include "platform/livekit/types.h"
