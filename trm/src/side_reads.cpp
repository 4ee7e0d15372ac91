/*
 * Keeps a per-thread flag that scoped objects override.
 */
#include "side_reads.h"

namespace trm {

namespace {
thread_local bool t_allowed = true;
}

bool sideReadsAllowed() noexcept { return t_allowed; }

SideReads::SideReads(bool allowed) noexcept : before_(t_allowed) { t_allowed = allowed; }

// Nested ones must end innermost first, on the same thread.
SideReads::~SideReads() { t_allowed = before_; }

} // namespace trm
