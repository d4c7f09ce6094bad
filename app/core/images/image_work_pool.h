#pragma once

class QThreadPool;

namespace qorvel {

// The threads image decoding and upload preparation run on: a pool of their own, so
// a long encode never holds up the few threads of Qt's global pool, which its painter
// spreads larger fills over.
QThreadPool* imageWorkPool();

}  // namespace qorvel
