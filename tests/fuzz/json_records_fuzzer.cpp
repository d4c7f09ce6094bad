// The REST replies and stored records as the program reads them: outside text through the
// one bounded parse, then every record's reader, the list and page rules, the update check
// and the stored preferences (which must read back what they wrote).
#include "fuzz_support.h"

#include "core/announcements/update_check.h"
#include "core/announcements/version_compare.h"
#include "core/api/api_client.h"
#include "core/models/app_user.h"
#include "core/models/app_version_info.h"
#include "core/models/channel.h"
#include "core/models/channel_preview.h"
#include "core/models/chat_message.h"
#include "core/models/community_invite.h"
#include "core/models/community_member.h"
#include "core/models/invite_preview.h"
#include "core/models/json_read.h"
#include "core/models/livekit_credentials.h"
#include "core/models/message_reaction.h"
#include "core/models/message_reply.h"
#include "core/models/platform_announcement.h"
#include "core/preferences/user_preferences.h"
#include "platform/json/bounded_json.h"

#include <cstdlib>

using namespace qorvel;

namespace {

// A record reader may refuse a value of the wrong kind, by its one error type only.
template <typename F>
void reading(F&& read) {
  try {
    read();
  } catch (const json::JsonFormatError&) {
  }
}

void readEveryRecord(const Json& object) {
  reading([&] { AppUser::fromJson(object); });
  reading([&] { AppVersionInfo::fromJson(object); });
  reading([&] { Channel::fromJson(object); });
  reading([&] { ChannelPreview::fromJson(object); });
  reading([&] { ChatMessage::fromJson(object); });
  reading([&] { CommunityInvite::fromJson(object); });
  reading([&] { CommunityMember::fromJson(object); });
  reading([&] { InvitePreview::fromJson(object); });
  reading([&] { LiveKitCredentials::fromJson(object); });
  reading([&] { MessageReaction::fromJson(object); });
  reading([&] { MessageReply::fromJson(object); });
  reading([&] { PlatformAnnouncement::fromJson(object); });
}

// The shared readers on every value of the tree (bounded: the parse limits the depth).
void readEveryValue(const Json& value) {
  json::plainText(value);
  json::parseInt(&value);
  json::optionalInt(&value);
  json::time(&value);
  json::flag(&value);
  reading([&] { json::optionalText(&value); });
  if (value.is_structured()) {
    for (const Json& item : value) readEveryValue(item);
  }
}

int sign(int v) { return (v > 0) - (v < 0); }

void checkUpdateRules(const Json& object) {
  AppVersionInfo info;
  try {
    info = AppVersionInfo::fromJson(object);
  } catch (const json::JsonFormatError&) {
    return;
  }
  const QString installed = QStringLiteral("1.0.6+16");
  const UpdateCheckResult result = UpdateCheckResult::compute(installed, info);
  if (result.mustUpdate && !result.hasUpdate) std::abort();
  if (updateBannerShows(result) && forceUpdateGateLocked(result)) std::abort();
  const QString a = json::text(object, "latest_version");
  const QString b = json::text(object, "min_version");
  if (compareSemver(a, a) != 0) std::abort();
  if (sign(compareSemver(a, b)) != -sign(compareSemver(b, a))) std::abort();
}

void checkPreferences(const Json& object) {
  UserPreferences first;
  try {
    first = UserPreferences::fromJson(object);
  } catch (const PreferencesFormatError&) {
    return;
  }
  // What is stored reads back as itself.
  const Json stored = first.toJson();
  const Json again = UserPreferences::fromJson(stored).toJson();
  if (stored != again) std::abort();
  const Json reparsed = boundedjson::parse<Json>(stored.dump());
  if (reparsed.is_discarded() || UserPreferences::fromJson(reparsed).toJson() != stored) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::startApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json body = boundedjson::parse<Json>(fuzz::bytesOf(data, size));
  if (body.is_discarded()) return 0;
  readEveryValue(body);
  readEveryRecord(body);
  const Json data_ = ApiClient::dataMap(body);
  readEveryRecord(data_);
  for (const Json& item : ApiClient::listFrom(body)) readEveryRecord(item);
  reading([&] { ApiClient::parseMessagePage(body); });
  reading([&] { ApiClient::parseChannels(body); });
  checkUpdateRules(data_);
  checkPreferences(body);
  return 0;
}
