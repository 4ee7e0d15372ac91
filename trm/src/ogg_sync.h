#pragma once
// libogg's sync state, cleared when it goes.

#include <ogg/ogg.h>

namespace trm {

struct OggSync {
    OggSync() { ogg_sync_init(&sync); }
    ~OggSync() { ogg_sync_clear(&sync); }
    OggSync(const OggSync &) = delete;
    OggSync &operator=(const OggSync &) = delete;
    ogg_sync_state sync;
};

} // namespace trm
