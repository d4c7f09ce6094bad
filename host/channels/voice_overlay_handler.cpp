/*
 * Keeps the overlay's state from three calls and pushes it to a VoiceOverlayView. setConfig and
 * setSession change state_ and refresh the view at once. setMembers stores the new list, waits for
 * the view to load avatars, then refreshes and replies.
 */
#include "host/channels/voice_overlay_handler.h"

#include "platform/channels/contracts/argument_readers.h"
#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace contracts = channels::contracts;
namespace c = channels::contracts::voice_overlay;

QList<OverlayMember> overlayMembersFrom(const channels::ValueList& members) {
  QList<OverlayMember> out;
  for (const channels::Value& item : members) {
    // The cap counts kept members only, so a list of 20 numbers followed by 3 maps yields 3
    // members.
    if (out.size() >= c::kMaxMembers) break;
    const channels::ValueMap* map = item.ifMap();
    if (!map) continue;
    OverlayMember member;
    member.name = contracts::getStringArg(*map, c::kName);
    // A member with an empty or missing name takes the contract's placeholder name.
    if (member.name.isEmpty()) member.name = c::kUnnamedMember;
    member.speaking = contracts::getBoolArg(*map, c::kSpeaking, false);
    member.muted = contracts::getBoolArg(*map, c::kMuted, false);
    member.avatarUrl = contracts::getStringArg(*map, c::kAvatarUrl);
    out.push_back(std::move(member));
  }
  return out;
}

VoiceOverlayHandler::VoiceOverlayHandler(channels::Messenger* messenger, VoiceOverlayView* view)
    : channel_(messenger, c::kChannel), view_(view) {
  channel_.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

VoiceOverlayHandler::~VoiceOverlayHandler() {
  channel_.setMethodCallHandler({});
}

void VoiceOverlayHandler::handle(const channels::MethodCall& call,
                                 std::unique_ptr<channels::MethodResult> result) {
  if (call.method != c::kSetConfig && call.method != c::kSetSession &&
      call.method != c::kSetMembers)
    return result->notImplemented();
  const channels::ValueMap* args = requireMap(call.arguments, *result);
  if (!args) return;
  if (call.method == c::kSetConfig) {
    setConfig(*args);
  } else if (call.method == c::kSetSession) {
    setSession(*args);
  } else {
    const channels::Value* members = args->find(c::kMembers);
    // A members key that is missing or not a list is an error, while an empty list is accepted and
    // clears the members.
    if (!members) return result->error(contracts::kInvalidArgument, c::kMissingMembers);
    const channels::ValueList* list = members->ifList();
    if (!list) return result->error(contracts::kInvalidArgument, c::kMembersNotList);
    // The reply is moved into setMembers, which answers after the avatars load; the refresh below
    // is skipped on this path.
    setMembers(overlayMembersFrom(*list), std::move(result));
    return;
  }
  view_->refresh(state_);
  result->success(true);
}

void VoiceOverlayHandler::setConfig(const channels::ValueMap& args) {
  // The current value is each reader's default, so a missing or mistyped key keeps it.
  state_.enabled = contracts::getBoolArg(args, c::kEnabled, state_.enabled);
  state_.scale =
      clampTo(contracts::getDoubleArg(args, c::kScale, state_.scale), c::kMinScale, c::kMaxScale);
  state_.opacity = clampTo(contracts::getDoubleArg(args, c::kOpacity, state_.opacity),
                           c::kMinOpacity, c::kMaxOpacity);
  state_.position = contracts::getStringArgOr(args, c::kPosition, state_.position);
}

void VoiceOverlayHandler::setSession(const channels::ValueMap& args) {
  // Unlike setConfig, a missing active key means inactive, and leaving a session drops its
  // members.
  state_.active = contracts::getBoolArg(args, c::kActive, false);
  if (!state_.active) state_.members.clear();
}

QCoro::Task<void> VoiceOverlayHandler::setMembers(QList<OverlayMember> members,
                                                  std::unique_ptr<channels::MethodResult> result) {
  state_.members = std::move(members);
  QStringList urls;
  for (const OverlayMember& member : state_.members) {
    if (!member.avatarUrl.isEmpty()) urls << member.avatarUrl;
  }
  // The weak copy lives in the coroutine frame. If the handler is destroyed during the await, the
  // token has expired and the view is not refreshed with state_.
  const std::weak_ptr<bool> alive = _alive;
  // Copied so that the await reads the view from the frame rather than through this.
  VoiceOverlayView* view = view_;
  try {
    co_await view->loadAvatars(std::move(urls));
  } catch (...) {
    // A failed avatar is drawn with the member's initial.
  }
  if (!alive.expired()) view_->refresh(state_);
  result->success(true);
}

}  // namespace qorvel::host
