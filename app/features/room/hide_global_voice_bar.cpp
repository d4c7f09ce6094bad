/*
 * Defines the provider of the bar's hide flag, which is built as false.
 */
#include "features/room/hide_global_voice_bar.h"

namespace qorvel {

const state::NotifierProvider<HideGlobalVoiceBarController> hideGlobalVoiceBarProvider;

}  // namespace qorvel
