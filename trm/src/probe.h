// Reads the fingerprint windows of a stream: plans where they lie, decodes
// just those stretches and brings them to the analysis rate.
#pragma once

#include "audio_source.h"
#include "fingerprint.h"

#include <limits>
#include <optional>

namespace trm {

// Shorter streams are refused: too little to tell recordings apart.
constexpr std::int64_t kMinDurationMs = 500;
// Longer ones (24 days) are no track but a header's claim, and their length
// would not fit a kept print.
constexpr std::int64_t kMaxDurationMs = std::numeric_limits<decltype(KeptPrint::durationMs)>::max();

// Empty when the stream is too short or does not decode as far as it claims.
std::optional<Probe> takeProbe(AudioSource &source);

} // namespace trm
