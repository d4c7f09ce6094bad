/*
 * Defines the program-arguments provider, which itself always builds an empty list.
 */
#include "base/config/program_arguments.h"

namespace qorvel {

const state::Provider<QStringList> programArgumentsProvider([](state::Ref&) {
  return QStringList{};
});

}  // namespace qorvel
