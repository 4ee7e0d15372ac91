#include "decoder_mpg123.h"
#include "support.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using trmtest::fixture;
using trmtest::readAll;

// Where libmpg123 finds each frame of a file (its Xing or Info frame not
// among them), and where the last one ends.
std::vector<std::size_t> frameStarts(const std::string &path)
{
    std::vector<std::size_t> starts;
    mpg123_init();
    mpg123_handle *mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
        mpg123_frameinfo2 fi{};
        for (int r; (r = mpg123_framebyframe_next(mh)) == MPG123_OK || r == MPG123_NEW_FORMAT;) {
            mpg123_info2(mh, &fi);
            starts.push_back(static_cast<std::size_t>(mpg123_framepos(mh)));
        }
        if (!starts.empty())
            starts.push_back(starts.back() + static_cast<std::size_t>(fi.framesize));
    }
    mpg123_delete(mh);
    return starts;
}

// The frame count of the Info frame in front of `bytes`, set to `count`.
std::string withCount(std::string bytes, std::uint32_t count)
{
    const std::size_t tag = bytes.find("Info");
    EXPECT_LT(tag, 100u);
    for (int i = 0; i < 4; ++i)
        bytes[tag + 8 + i] = static_cast<char>(count >> (24 - 8 * i));
    return bytes;
}

std::vector<float> samplesAt(trm::AudioSource &source, std::int64_t pos)
{
    std::vector<float> out(300);
    if (!source.seek(pos))
        return {};
    long done = 0;
    for (long n; done < 300 && (n = source.read(out.data() + done, 300 - done)) > 0;)
        done += n;
    out.resize(static_cast<std::size_t>(done));
    return out;
}

// A file opened with its frames counted must be the file a walk opens: the
// same length, and the same samples after a seek into any frame. Each seek
// goes backwards, so that libmpg123 starts from the index every time.
void expectSameAsTheWalk(const char *path, const std::string &what)
{
    const auto walked = trm::openMpeg(path, true, nullptr);
    const auto opened = trm::openMpeg(path, false, nullptr);
    ASSERT_EQ(!walked, !opened) << what;
    if (!walked)
        return;
    ASSERT_EQ(opened->info().rate, walked->info().rate) << what;
    ASSERT_EQ(opened->info().length, walked->info().length) << what;
    // A frame is 288 samples at the rates read; three seeks into each.
    for (std::int64_t at = walked->info().length - 1; at >= 0; at -= 96) {
        const std::vector<float> expected = samplesAt(*walked, at);
        ASSERT_FALSE(expected.empty()) << what << " at " << at;
        ASSERT_EQ(samplesAt(*opened, at), expected) << what << " at " << at;
    }
}

TEST(CbrFrames, CountsWhereTheStreamVouchesForItselfAndWalksEverywhereElse)
{
    const std::string a = readAll(fixture("a.mp3"));
    const std::vector<std::size_t> f = frameStarts(fixture("a.mp3"));
    ASSERT_GT(f.size(), 700u);
    const auto frames = static_cast<std::uint32_t>(f.size() - 1);
    const std::size_t mid = f[f.size() / 2];
    // a.mp3's Info frame and frames, with another stream's frames behind
    // them from frame 300 on: right count, wrong frames.
    const std::string vbr = readAll(fixture("a_v6.mp3"));
    const std::vector<std::size_t> v = frameStarts(fixture("a_v6.mp3"));
    ASSERT_GT(v.size(), 400u);
    const std::string cbrThenVbr = withCount(a.substr(0, f[300]) + vbr.substr(v[300], v.back() - v[300]),
                                             static_cast<std::uint32_t>(v.size() - 1));
    // a.mp3's first 300 frames and b.mp3's from its 302nd on, counted right:
    // joined, one frame out of step with the padding.
    const std::string b = readAll(fixture("b.mp3"));
    const std::vector<std::size_t> fb = frameStarts(fixture("b.mp3"));
    const std::string outOfStep = withCount(a.substr(0, f[300]) + b.substr(fb[301], fb.back() - fb[301]),
                                            static_cast<std::uint32_t>(fb.size() - 2));
    // Another recording's Info frame in front of a.mp3's frames.
    const std::string c = readAll(fixture("c.mp3"));
    const std::string gluedInfo = c.substr(0, frameStarts(fixture("c.mp3"))[0]) + a.substr(f[0]);

    const struct {
        const char *what;
        std::string bytes;
        bool counted;
    } cases[] = {
        {"CBR with an Info frame, padded to 44.1 kHz", a, true},
        {"the same behind ID3v2 and before APE and ID3v1 tags", readAll(fixture("a_retag.mp3")), true},
        {"CBR at 48 kHz, no frame padded", readAll(fixture("a_48k.mp3")), true},
        {"a count one frame more than the stream", withCount(a, frames + 1), false},
        {"a count one frame fewer", withCount(a, frames - 1), false},
        {"a count of billions", withCount(a, 0xFFFFFFF0), false},
        {"junk appended", a + trmtest::randomBytes(3000, 5), false},
        {"a stray byte appended", a + "x", false},
        {"cut inside a frame", a.substr(0, mid + 100), false},
        {"cut where a frame begins", a.substr(0, mid), false},
        {"junk inside the stream", a.substr(0, mid) + trmtest::randomBytes(1000, 6) + a.substr(mid), false},
        {"two recordings joined", a + b, false},
        {"joined a frame out of step with the padding, counted right", outOfStep, false},
        {"another recording's Info frame glued in front", gluedInfo, false},
        {"VBR frames after the first CBR ones, counted right", cbrThenVbr, false},
        {"VBR with a Xing frame", vbr, false},
        {"CBR without an Info frame", readAll(fixture("a_noheader.mp3")), false},
    };
    for (const auto &c : cases) {
        const trmtest::TempFile file(c.bytes, ".mp3");
        trm::MpegFrames found = trm::MpegFrames::walked;
        trm::openMpeg(file.path(), false, &found);
        EXPECT_EQ(found == trm::MpegFrames::counted, c.counted) << c.what;
        if (found == trm::MpegFrames::counted)
            expectSameAsTheWalk(file.path(), c.what);
    }
}

} // namespace
