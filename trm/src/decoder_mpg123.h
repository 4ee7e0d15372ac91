// How the MP3 decoder finds a stream's frames, for its tests and the
// benchmark: counted, from a header frame's count and a read at each place
// the frame index holds, where the stream vouches for itself; walked, over
// every frame header, everywhere else.
#pragma once

#include "audio_source.h"

namespace trm {

enum class MpegFrames { counted, walked };

// openMpeg, saying in `found` how it found the frames; `walk` has it walk
// them whatever the stream vouches for. openMpeg(path) walks them only
// where needed, or always with TRM_MPEG_WALK=1 in the environment.
std::unique_ptr<AudioSource> openMpeg(const char *path, bool walk, MpegFrames *found);

} // namespace trm
