// Whether a comparison may read on threads of its own. On the calling thread
// it may: the call is what the host waits for, and cores are to spare. On a
// pool that already keeps every core busy it may not: there a second source
// only decodes a seek's lead-in twice and takes a core from another file.
#pragma once

namespace trm {

bool sideReadsAllowed() noexcept;

// For the thread it runs on, until it ends.
class SideReads {
public:
    explicit SideReads(bool allowed) noexcept;
    ~SideReads();
    SideReads(const SideReads &) = delete;
    SideReads &operator=(const SideReads &) = delete;

private:
    bool before_;
};

} // namespace trm
