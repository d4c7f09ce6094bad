#include "features/room/voice_room_controller.h"

namespace qorvel {

const state::NotifierProvider<VoiceRoomController> voiceRoomProvider;

}  // namespace qorvel
