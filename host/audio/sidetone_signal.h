#pragma once

// The sidetone monitor's signal path: captured frames to a mono queue at the capture rate,
// and the queue to output frames at the output rate.

#include <QAudioFormat>

#include <cstddef>
#include <vector>

namespace qorvel::host::sidetone {

// Appends frames of captured audio as mono samples (the mean of each frame's channels) scaled
// by volume. Zeros when silent or at a volume of at most 0.0001.
void appendCaptured(std::vector<float>& queue, const char* data, int frames,
                    const QAudioFormat& format, float volume, bool silent = false);

// Fills out with available samples at outputRate from the queue at captureRate (copied when the
// rates match, else linearly interpolated) and removes what was consumed. False, with nothing
// taken, when too little is queued for the pass; after a pass the queue is trimmed to limit.
bool renderFromQueue(std::vector<float>& queue, int captureRate, int outputRate, int available,
                     size_t limit, std::vector<float>& out);

// A queue longer than limit keeps only its newest limit / 2 samples: the delay stays bounded.
void trimQueue(std::vector<float>& queue, size_t limit);

// Writes each sample to every channel of its frame, clamped to -1..1; returns the bytes written.
qsizetype writeFrames(char* out, const std::vector<float>& samples, const QAudioFormat& format);

}  // namespace qorvel::host::sidetone
