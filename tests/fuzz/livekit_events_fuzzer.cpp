// The media engine's events as the room reads them: a room is connected through a stand-in
// engine (one local and one remote member with a microphone track), then each event of the
// input is handed to the client's event callback the way the engine's threads do, and the
// room applies it. The input is a list of engine events (field 1, repeated; see
// livekit_session.proto); its seeds are written as text and encoded by scripts/fuzz.
#include "fuzz_support.h"

#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/engine/ffi_client.h"
#include "platform/livekit/room.h"

#include "livekit_ffi.pb.h"

#include <google/protobuf/io/coded_stream.h>

#include <QCoroTask>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace qorvel;
using namespace qorvel::livekit;

namespace {

using EventCallback = void (*)(const std::uint8_t*, std::size_t);
// Resolved from the engine library; calling it returns the event callback the client passed to
// livekit_ffi_initialize, null before that.
EventCallback (*g_callback)() = nullptr;
// Copies the engine's last request into the buffer it is given and returns the request's whole
// length, which may exceed the buffer.
std::size_t (*g_lastRequest)(char*, std::size_t) = nullptr;

// The handle the connected event gives the room; the local member, the remote member and her
// microphone publication take 1001, 1002 and 1003, and every room event of the input is rewritten
// to this handle so the room applies it.
constexpr quint64 kRoomHandle = 1000;

// Buffers the engine would own: events point into them instead of at addresses taken from
// the input (the engine's pointers are trusted, its contents are not).
std::vector<qint16> g_samples(48000 * 2);
// Data packets are pointed here, with their length clamped to these 65536 bytes.
std::vector<char> g_bytes(65536);

lkffi::FfiRequest lastRequest() {
  std::string bytes(1 << 16, '\0');
  // The copy stops at 65536 bytes, so the size is the smaller of that and the reported length; a
  // 70000-byte request is read from its first 65536 bytes only.
  bytes.resize(std::min(bytes.size(), g_lastRequest(bytes.data(), bytes.size())));
  lkffi::FfiRequest request;
  // The parse result is not checked; callers detect a wrong request through has_connect or
  // has_disconnect.
  request.ParseFromString(bytes);
  return request;
}

void send(const lkffi::FfiEvent& event) {
  const std::string bytes = event.SerializeAsString();
  g_callback()(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // The callback runs on this thread; processing events afterwards lets work it queued reach the
  // room before the next step.
  QCoreApplication::processEvents();
}

void keepPointersInside(lkffi::FfiEvent& event) {
  if (event.has_room_event()) {
    auto* room = event.mutable_room_event();
    room->set_room_handle(kRoomHandle);
    if (room->has_data_packet_received() && room->data_packet_received().has_user()) {
      auto* buffer = room->mutable_data_packet_received()->mutable_user()->mutable_data()->mutable_data();
      buffer->set_data_ptr(reinterpret_cast<quint64>(g_bytes.data()));
      // A packet longer than g_bytes is cut to the buffer's 65536 bytes.
      buffer->set_data_len(std::min<quint64>(buffer->data_len(), g_bytes.size()));
    }
  }
  if (event.has_audio_stream_event() && event.audio_stream_event().has_frame_received()) {
    auto* info = event.mutable_audio_stream_event()->mutable_frame_received()->mutable_frame()->mutable_info();
    info->set_data_ptr(reinterpret_cast<quint64>(g_samples.data()));
    info->set_num_channels(std::min<quint32>(info->num_channels(), 8));
    // With 2 channels most is 96000 / 2 = 48000 samples per channel; 0 channels divides by 1, so
    // the frame can never read past g_samples.
    const quint32 most = quint32(g_samples.size()) / std::max<quint32>(info->num_channels(), 1);
    info->set_samples_per_channel(std::min(info->samples_per_channel(), most));
  }
}

// The async id must match the connect request's, or the client does not resume the pending
// connect.
lkffi::FfiEvent connected(quint64 asyncId) {
  lkffi::FfiEvent event;
  auto* cb = event.mutable_connect();
  cb->set_async_id(asyncId);
  auto* result = cb->mutable_result();
  result->mutable_room()->mutable_handle()->set_id(kRoomHandle);
  result->mutable_room()->mutable_info()->set_name("squad");
  auto* local = result->mutable_local_participant();
  local->mutable_handle()->set_id(kRoomHandle + 1);
  local->mutable_info()->set_identity("me");
  local->mutable_info()->set_sid("PA_me");
  auto* remote = result->add_participants();
  remote->mutable_participant()->mutable_handle()->set_id(kRoomHandle + 2);
  remote->mutable_participant()->mutable_info()->set_identity("alice");
  remote->mutable_participant()->mutable_info()->set_sid("PA_alice");
  auto* pub = remote->add_publications();
  pub->mutable_handle()->set_id(kRoomHandle + 3);
  pub->mutable_info()->set_sid("TR_alice");
  pub->mutable_info()->set_kind(lkffi::KIND_AUDIO);
  pub->mutable_info()->set_source(lkffi::SOURCE_MICROPHONE);
  return event;
}

// The events of the input: field 1 of a length-delimited list, as FuzzSession encodes them.
std::vector<std::string> eventsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> events;
  google::protobuf::io::CodedInputStream in(data, int(size));
  while (events.size() < 64) {
    const std::uint32_t tag = in.ReadTag();
    // Tag 10 is field 1 with wire type 2; any other tag, including the 0 returned at the end of
    // input, stops the list, as do a failed read and the cap of 64 events.
    if (tag != ((1u << 3) | 2u)) break;
    std::uint32_t length = 0;
    std::string bytes;
    if (!in.ReadVarint32(&length) || !in.ReadString(&bytes, int(length))) break;
    events.push_back(std::move(bytes));
  }
  return events;
}

template <typename T>
void runUntilDone(QCoro::Task<T>&& task, bool* done) {
  // The flag is set once the task has finished, whether it returned or threw a std::exception, so
  // the caller can tell after processing events whether the task completed.
  [](QCoro::Task<T> t, bool* finished) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (const std::exception&) {
    }
    *finished = true;
  }(std::move(task), done);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::startApplication(argc, argv);
  // Opening the path the client's engine factory also loads gives the same library, so these
  // functions see the callback and request the client uses.
  void* engine = dlopen(QORVEL_FUZZ_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!engine) std::abort();
  g_callback = reinterpret_cast<EventCallback (*)()>(dlsym(engine, "qorvel_fake_engine_callback"));
  g_lastRequest =
      reinterpret_cast<std::size_t (*)(char*, std::size_t)>(dlsym(engine, "qorvel_fake_engine_last_request"));
  if (!g_callback || !g_lastRequest) std::abort();
  // A fixed pattern: 7919 times the index, kept to 0..32767.
  for (std::size_t i = 0; i < g_samples.size(); ++i) g_samples[i] = qint16((i * 7919) & 0x7fff);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> events = eventsOf(data, size);
  // Each input gets a fresh engine and room, so no state carries between inputs.
  auto engine = createLiveKitEngine({.enginePath = QStringLiteral(QORVEL_FUZZ_ENGINE_PATH)});
  std::shared_ptr<Room> room;
  bool made = false;
  runUntilDone([](std::shared_ptr<MediaEngine> e, std::shared_ptr<Room>* out) -> QCoro::Task<void> {
    *out = co_await e->createRoom(RoomOptions{});
  }(engine, &room), &made);
  QCoreApplication::processEvents();
  if (!made || !room) std::abort();

  bool joined = false;
  runUntilDone(room->connect(QStringLiteral("wss://media.example"), QStringLiteral("token")), &joined);
  const lkffi::FfiRequest connect = lastRequest();
  if (!connect.has_connect()) std::abort();
  send(connected(connect.connect().request_async_id()));
  // The connected event must complete the connect within send; otherwise the setup itself has
  // failed.
  if (!joined || room->connectionState() != ConnectionState::connected) std::abort();

  for (const std::string& bytes : events) {
    lkffi::FfiEvent event;
    if (event.ParseFromString(bytes)) {
      keepPointersInside(event);
      send(event);
    } else {
      // Bytes that do not parse as an event still reach the callback raw.
      g_callback()(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      QCoreApplication::processEvents();
    }
    // What the room shows stays readable after every event.
    for (const auto& p : room->remoteParticipants()) {
      p->identity();
      for (const auto& pub : p->trackPublications()) pub->sid();
    }
    room->activeSpeakers();
  }

  bool left = false;
  runUntilDone(room->disconnect(), &left);
  const lkffi::FfiRequest disconnect = lastRequest();
  // A disconnect that has not finished and did send its request is answered with a matching
  // completion.
  if (!left && disconnect.has_disconnect()) {
    lkffi::FfiEvent done;
    done.mutable_disconnect()->set_async_id(disconnect.disconnect().request_async_id());
    send(done);
  }
  // The room is released before the engine it was created from.
  room.reset();
  engine.reset();
  QCoreApplication::processEvents();
  return 0;
}
