// Half of the new file's side of a comparison, read on a thread of its own
// while the comparison reads the other half, for decoders whose seeks let
// two sources share the reading of one file.
#pragma once

#include "dense.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace trm {

// Reads the new file's stretches under every second compared print of a
// group's first file (places 2, 6, 10, ...), from a source of its own, one
// print ahead of compareDense, which reads the others itself. A stretch it
// could not read, compareDense reads again. Only for sources that seek
// exactly: the stretch must not depend on which source read it.
class StretchesAhead {
public:
    StretchesAhead(std::unique_ptr<AudioSource> source, const Outline &mine, const Outline &first, double delta);
    StretchesAhead(const StretchesAhead &) = delete;
    StretchesAhead &operator=(const StretchesAhead &) = delete;
    ~StretchesAhead();

    // The stretch under place k, once read here; false when this does not
    // read it or could not. Either way the next one may be read now.
    bool take(std::size_t k, Stretch &out);

private:
    void run() noexcept;

    std::unique_ptr<AudioSource> source_;
    std::vector<double> places_;
    double delta_;
    SharedSpan span_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t asked_ = 0;   // places compareDense has come to, in order
    std::size_t readyAt_ = 0; // place of the stretch in `ready_`; 0 for none
    bool readyOk_ = false, done_ = false, stop_ = false;
    Stretch ready_;
    std::thread thread_;
};

} // namespace trm
