#pragma once

#include <QString>

namespace qorvel {

// The letter an avatar without an image shows: the first user-perceived
// character of the name, upper-cased; "?" for an empty or blank name.
QString avatarInitial(const QString& name);

// Whether an avatar with this address tries to show an image at all.
bool avatarHasImage(const QString& imageUrl);

}  // namespace qorvel
