// The caller's SIMD register state, as the decoders' SSE code inherits it.
#pragma once

namespace trm {

// Zeroes the upper halves of the AVX registers on CPUs that have them. A host
// that leaves them dirty makes every legacy-SSE instruction after it pay a
// transition penalty, which doubles the decoders' time.
void clearUpperVectorState() noexcept;

} // namespace trm
