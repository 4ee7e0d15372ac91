// Reads the fingerprint windows of a stream: plans where they lie, decodes
// just those stretches and brings them to the analysis rate.
#pragma once

#include "audio_source.h"
#include "fingerprint.h"

#include <optional>

namespace trm {

// Shorter streams are refused: too little to tell recordings apart.
constexpr std::int64_t kMinDurationMs = 500;

// Empty when the stream is too short or does not decode as far as it claims.
std::optional<Probe> takeProbe(AudioSource &source);

} // namespace trm
