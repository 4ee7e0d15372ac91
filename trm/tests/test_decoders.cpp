#include "audio_source.h"
#include "support.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using trmtest::fixture;

struct Backend {
    const char *name;
    std::unique_ptr<trm::AudioSource> (*open)(const char *);
    const char *extension;
    const char *other;
};

const Backend kMpeg{"mpg123", trm::openMpeg, ".mp3", ".ogg"};
const Backend kVorbis{"vorbis", trm::openVorbis, ".ogg", ".mp3"};

class Decoder : public ::testing::TestWithParam<Backend> {
protected:
    std::string file(const std::string &stem) const { return fixture(stem + GetParam().extension); }
};

TEST_P(Decoder, KnowsTheExactLengthWithoutDecoding)
{
    for (const char *stem : {"a", "a_retag", "c_cut", "short"}) {
        const auto source = GetParam().open(file(stem).c_str());
        ASSERT_TRUE(source) << stem;
        const trm::StreamInfo info = source->info();
        ASSERT_GT(info.rate, 0);
        const double seconds = static_cast<double>(info.length) / info.rate;
        const double expected = std::string(stem) == "c_cut" ? 10 : std::string(stem) == "short" ? 2 : 20;
        EXPECT_NEAR(seconds, expected, 0.005) << stem;
    }
}

TEST_P(Decoder, TrustsWhatIsThereOverWhatAHeaderPromises)
{
    // Cut in the middle of a frame or page, as an interrupted copy is; an
    // MP3's header frame still claims the full 20 s.
    const std::string whole = trmtest::readAll(file("a"));
    const trmtest::TempFile half(whole.substr(0, whole.size() / 2 + 77), GetParam().extension);
    const auto source = GetParam().open(half.path());
    ASSERT_TRUE(source);
    const double seconds = static_cast<double>(source->info().length) / source->info().rate;
    EXPECT_GT(seconds, 8.5);
    EXPECT_LT(seconds, 11.5);
}

TEST_P(Decoder, SeeksToTheSampleItWouldReachByReading)
{
    const auto linear = GetParam().open(file("a").c_str());
    const auto seeking = GetParam().open(file("a").c_str());
    ASSERT_TRUE(linear && seeking);
    const std::int64_t target = 7 * linear->info().rate + 123;
    std::vector<float> skipped(4096), expected(2000), got(2000);
    for (std::int64_t done = 0; done < target;) {
        const long n = linear->read(skipped.data(), static_cast<long>(std::min<std::int64_t>(4096, target - done)));
        ASSERT_GT(n, 0);
        done += n;
    }
    ASSERT_TRUE(seeking->seek(target));
    for (std::vector<float> *buf : {&expected, &got}) {
        trm::AudioSource &s = buf == &expected ? *linear : *seeking;
        for (long done = 0; done < 2000;) {
            const long n = s.read(buf->data() + done, 2000 - done);
            ASSERT_GT(n, 0);
            done += n;
        }
    }
    double worst = 0, level = 0;
    for (int i = 0; i < 2000; ++i) {
        worst = std::max(worst, static_cast<double>(std::abs(expected[i] - got[i])));
        level = std::max(level, static_cast<double>(std::abs(expected[i])));
    }
    EXPECT_GT(level, 0.01) << "the probe fell into a pause; pick another spot";
    EXPECT_LT(worst, 0.01 * level);
    // A decoder whose seeks are exact has the reading of one file shared out
    // between sources, which must not change a bit.
    if (seeking->seeksExactly()) {
        EXPECT_EQ(got, expected);
    }
}

TEST_P(Decoder, RefusesWhatIsNotItsFormat)
{
    const Backend &b = GetParam();
    const std::string same = trmtest::readAll(file("a"));
    const std::string other = trmtest::readAll(fixture(std::string("a") + b.other));
    ASSERT_FALSE(same.empty());
    for (const trmtest::BadInput &bad : trmtest::badInputs(same, other)) {
        const trmtest::TempFile f(bad.bytes, b.extension);
        EXPECT_FALSE(b.open(f.path())) << bad.what;
    }
    EXPECT_FALSE(b.open("/nonexistent/file.x"));
    EXPECT_FALSE(b.open(TRM_FIXTURE_DIR)) << "a folder";
    EXPECT_FALSE(b.open("/dev/zero")) << "a device that never ends";
    // A pipe nobody writes to: opening it for reading would wait forever.
    const std::string fifo = std::string(TRM_FIXTURE_DIR) + "/../fifo-" + b.name + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(b.open(fifo.c_str())) << "a named pipe";
    std::remove(fifo.c_str());
}

INSTANTIATE_TEST_SUITE_P(Backends, Decoder, ::testing::Values(kMpeg, kVorbis),
                         [](const auto &info) { return std::string(info.param.name); });

// The same Vorbis stream in pages of `segments` lacing values each: packets
// then span pages, and many pages that end one hold no whole packet. Every
// packet gets the granule position it ends on, counted from those the
// original pages carried. `serial` lets two of them form links of one file.
std::string repaged(const std::string &bytes, std::size_t segments, std::uint32_t serial)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_stream_state in;
    ogg_stream_init(&in, 0);
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    struct Packet {
        std::string data;
        std::int64_t granule;
        bool last;
        long block;
    };
    std::vector<Packet> packets;
    ogg_page page;
    ogg_packet packet;
    bool first = true;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (first)
            ogg_stream_reset_serialno(&in, ogg_page_serialno(&page));
        first = false;
        ogg_stream_pagein(&in, &page);
        while (ogg_stream_packetout(&in, &packet) == 1) {
            const bool header = packets.size() < 3;
            if (header) {
                EXPECT_EQ(vorbis_synthesis_headerin(&info, &comment, &packet), 0);
            }
            packets.push_back({std::string(reinterpret_cast<const char *>(packet.packet), packet.bytes),
                               packet.granulepos, packet.e_o_s != 0,
                               header ? 0 : vorbis_packet_blocksize(&info, &packet)});
        }
    }
    // Forwards from the first position the stream gives, as the last one may
    // have been cut short; backwards before it.
    std::size_t known = 3;
    while (known < packets.size() && packets[known].granule == -1)
        ++known;
    for (std::size_t i = known + 1; i < packets.size(); ++i)
        if (packets[i].granule == -1)
            packets[i].granule = packets[i - 1].granule + (packets[i - 1].block + packets[i].block) / 4;
    for (std::size_t i = known; i > 3 && i < packets.size(); --i)
        packets[i - 1].granule =
            std::max<std::int64_t>(0, packets[i].granule - (packets[i - 1].block + packets[i].block) / 4);
    // Pages laid out by hand, as libogg's own paging keeps whole packets.
    std::uint32_t sequence = 0;
    std::string result;
    // Pages the packets [from, to) in pages of `segments` lacing values.
    auto pageOut = [&](std::size_t from, std::size_t to, std::size_t segments) {
        struct Segment {
            unsigned char lacing;
            std::size_t packet, offset;
            bool ends;
        };
        std::vector<Segment> all;
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t size = packets[i].data.size();
            for (std::size_t at = 0;; at += 255) {
                const std::size_t n = std::min<std::size_t>(255, size - at);
                all.push_back({static_cast<unsigned char>(n), i, at, n < 255});
                if (n < 255)
                    break;
            }
        }
        for (std::size_t first = 0; first < all.size(); first += segments) {
            const std::size_t last = std::min(all.size(), first + segments);
            std::string header(27, '\0'), body;
            std::int64_t granule = -1;
            for (std::size_t i = first; i < last; ++i) {
                header.push_back(static_cast<char>(all[i].lacing));
                body.append(packets[all[i].packet].data, all[i].offset, all[i].lacing);
                if (all[i].ends)
                    granule = all[i].packet < 3 ? 0 : packets[all[i].packet].granule;
            }
            header.replace(0, 4, "OggS");
            header[5] = static_cast<char>((all[first].offset > 0 ? 1 : 0) | (sequence == 0 ? 2 : 0) |
                                          (last == all.size() && packets[all[last - 1].packet].last ? 4 : 0));
            for (int i = 0; i < 8; ++i)
                header[6 + i] = static_cast<char>(static_cast<std::uint64_t>(granule) >> (8 * i));
            for (int i = 0; i < 4; ++i) {
                header[14 + i] = static_cast<char>(serial >> (8 * i));
                header[18 + i] = static_cast<char>(sequence >> (8 * i));
            }
            header[26] = static_cast<char>(last - first);
            ogg_page out{reinterpret_cast<unsigned char *>(header.data()), static_cast<long>(header.size()),
                         reinterpret_cast<unsigned char *>(body.data()), static_cast<long>(body.size())};
            ogg_page_checksum_set(&out);
            result += header;
            result += body;
            ++sequence;
        }
    };
    // The first header has a page of its own and audio starts on a fresh one,
    // as decoders expect.
    pageOut(0, 1, 255);
    pageOut(1, 3, 255);
    pageOut(3, packets.size(), segments);
    ogg_stream_clear(&in);
    ogg_sync_clear(&sync);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return result;
}

// Where each Ogg page of a single-link file ends, in the decoder's samples
// (half of the file's at 44.1 kHz): the places where a seek changes pages.
std::vector<std::int64_t> pageEnds(const std::string &bytes, int shift)
{
    std::vector<std::int64_t> ends;
    for (std::size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
        const auto *h = reinterpret_cast<const unsigned char *>(bytes.data() + at);
        std::uint64_t granule = 0;
        for (int i = 13; i >= 6; --i)
            granule = granule << 8 | h[i];
        if (granule != ~std::uint64_t{0} && granule > 0)
            ends.push_back(static_cast<std::int64_t>(granule >> shift));
        std::size_t length = 27 + h[26];
        for (int i = 0; i < h[26] && 27 + i < static_cast<int>(bytes.size() - at); ++i)
            length += h[27 + i];
        at += length;
    }
    return ends;
}

// libvorbisfile's own seek and read at half rate, mixed to mono in the same
// order as the decoder mixes: what every seek must return, to the bit.
class PlainVorbis {
public:
    explicit PlainVorbis(const char *path) { ok_ = ov_fopen(path, &vf_) == 0 && ov_halfrate(&vf_, 1) == 0; }
    ~PlainVorbis() { ov_clear(&vf_); }
    PlainVorbis(const PlainVorbis &) = delete;
    PlainVorbis &operator=(const PlainVorbis &) = delete;
    bool ok() const { return ok_; }
    bool seek(std::int64_t pos) { return ov_pcm_seek(&vf_, pos << 1) == 0; }
    std::vector<float> read(std::size_t count)
    {
        std::vector<float> out;
        while (out.size() < count) {
            float **pcm = nullptr;
            int link = 0;
            const long n =
                ov_read_float(&vf_, &pcm, static_cast<int>(std::min<std::size_t>(4096, count - out.size())), &link);
            if (n <= 0)
                break;
            const int channels = ov_info(&vf_, link)->channels;
            for (long i = 0; i < n; ++i) {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += pcm[c][i];
                out.push_back(sum * (1.0f / static_cast<float>(channels)));
            }
        }
        return out;
    }

private:
    OggVorbis_File vf_{};
    bool ok_ = false;
};

TEST(VorbisDecoder, SeeksReturnExactlyWhatAPlainSeekDoes)
{
    // A file sought often enough is sought from a page index instead of by
    // bisection, and a seek to where reading has got to decodes nothing;
    // these files are sought far more than that takes.
    const std::string a = trmtest::readAll(fixture("a.ogg"));
    const std::string c = trmtest::readAll(fixture("c_cut.ogg"));
    const std::string c40 = trmtest::readAll(fixture("c.ogg"));
    const std::size_t page = a.find("OggS", a.size() / 2);
    ASSERT_NE(page, std::string::npos);
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"a plain file", a},
        {"another bit rate", trmtest::readAll(fixture("a_q2.ogg"))},
        {"a longer comment header", trmtest::readAll(fixture("a_retag.ogg"))},
        {"mono, 2 s", trmtest::readAll(fixture("short.ogg"))},
        {"two links", c + a},
        // libogg skips the junk when it reads on; a walk over the pages cannot.
        {"junk between two pages", a.substr(0, page) + std::string(300, 'j') + a.substr(page)},
        {"cut in the middle of a page", a.substr(0, a.size() * 3 / 4 + 77)},
        // Where libvorbisfile's seek to a page without a packet of its own
        // takes another path; also more pages than the index keeps marks for.
        {"packets spanning pages", repaged(c40, 1, 1) + repaged(c40, 1, 2)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const trmtest::TempFile file(k.bytes, ".ogg");
        PlainVorbis plain(file.path());
        const auto seeking = trm::openVorbis(file.path());
        ASSERT_TRUE(plain.ok() && seeking);
        ASSERT_EQ(seeking->info().rate, 22050) << "the page ends below assume half of 44.1 kHz";
        const std::int64_t length = seeking->info().length;

        std::vector<std::int64_t> targets = {0, 1, length / 2, length - 300, length - 1, length / 3, 2};
        const std::vector<std::int64_t> ends = pageEnds(k.bytes, 1);
        for (std::size_t i = 1; i < ends.size(); i += std::max<std::size_t>(1, ends.size() / 12))
            for (std::int64_t d : {-1, 0, 1})
                targets.push_back(ends[i] + d);
        for (std::int64_t t = length - 1000; t > 0; t -= length / 7) // backwards
            targets.push_back(t);
        for (std::int64_t i = 1; i < 64; ++i) // anywhere
            targets.push_back(length * i / 64 + i * 37);
        std::int64_t last = -1, carryOn = -1;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // Some go on from where the last read stopped, some go back to
            // where it started.
            const std::int64_t target = i % 4 == 3 && carryOn >= 0 ? carryOn
                                        : i % 4 == 1 && last >= 0  ? last
                                                                   : targets[i];
            if (target < 0 || target >= length)
                continue;
            ASSERT_TRUE(plain.seek(target)) << target;
            ASSERT_TRUE(seeking->seek(target)) << target;
            const std::vector<float> expected =
                plain.read(static_cast<std::size_t>(std::min<std::int64_t>(1500, length - target)));
            ASSERT_FALSE(expected.empty()) << target;
            std::vector<float> got(expected.size());
            long done = 0;
            while (done < static_cast<long>(got.size())) {
                const long n = seeking->read(got.data() + done, static_cast<long>(got.size()) - done);
                ASSERT_GT(n, 0) << target;
                done += n;
            }
            EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0) << "at " << target;
            last = target;
            carryOn = target + done;
        }
    }
}

// The same stream with the granule position of every audio page from byte
// `from` on moved by `delta`: by -1 from the start as a stream cut to the
// sample at its start has them.
std::string shiftedGranules(std::string bytes, std::int64_t delta, std::size_t from = 0)
{
    for (std::size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
        auto *h = reinterpret_cast<unsigned char *>(bytes.data() + at);
        const long header = 27 + h[26];
        long body = 0;
        for (int i = 0; i < h[26]; ++i)
            body += h[27 + i];
        std::uint64_t granule = 0;
        for (int i = 13; i >= 6; --i)
            granule = granule << 8 | h[i];
        if (at >= from && granule != ~std::uint64_t{0} && granule > 0) {
            granule += static_cast<std::uint64_t>(delta);
            for (int i = 0; i < 8; ++i)
                h[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
        }
        ogg_page page{h, header, h + header, body};
        ogg_page_checksum_set(&page);
        at += static_cast<std::size_t>(header + body);
    }
    return bytes;
}

std::vector<float> readToTheEnd(trm::AudioSource &source)
{
    std::vector<float> all, buffer(4096);
    for (long n; (n = source.read(buffer.data(), static_cast<long>(buffer.size()))) > 0;)
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
    return all;
}

TEST(VorbisDecoder, SeeksInEveryLinkToWhatReadingOnGives)
{
    // At half rate, a link's samples lie on the positions of the parity of
    // the link's start, or of its first granule position, and libvorbisfile's
    // seek to a position between two of them never returned. Each of these
    // files puts a link on odd positions.
    const std::string a = trmtest::readAll(fixture("a.ogg"));
    const struct {
        const char *what;
        std::string bytes;
        bool odd; // whether the first link's length is odd
    } cases[] = {
        {"two links, the first of an odd length", trmtest::readAll(fixture("chain_odd.ogg")), true},
        {"three links, two of odd length", trmtest::readAll(fixture("chain_three.ogg")), true},
        {"stereo, then mono", trmtest::readAll(fixture("chain_close.ogg")), true},
        {"two links, the first of an even length", trmtest::readAll(fixture("c_cut.ogg")) + a, false},
        {"a start cut to the sample", shiftedGranules(a, -1), true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const trmtest::TempFile file(k.bytes, ".ogg");
        OggVorbis_File vf{};
        ASSERT_EQ(ov_fopen(file.path(), &vf), 0);
        std::vector<std::int64_t> lengths;
        for (int link = 0; link < ov_streams(&vf); ++link)
            lengths.push_back(ov_pcm_total(&vf, link));
        ov_clear(&vf);
        ASSERT_EQ(lengths[0] % 2 == 1, k.odd) << "the fixture no longer shows what it is for";

        const auto linear = trm::openVorbis(file.path());
        const auto seeking = trm::openVorbis(file.path());
        ASSERT_TRUE(linear && seeking);
        const std::vector<float> whole = readToTheEnd(*linear);
        const std::int64_t length = seeking->info().length;
        ASSERT_EQ(static_cast<std::int64_t>(whole.size()), length);

        // Around where each link starts and ends among the samples read.
        const int shift = seeking->info().rate == 22050 ? 1 : 0;
        std::vector<std::int64_t> targets = {0, 1, length - 1, length / 2};
        std::int64_t start = 0;
        for (const std::int64_t l : lengths) {
            start += (l + shift) >> shift;
            for (std::int64_t d = -3; d <= 2; ++d)
                targets.push_back(start + d);
        }
        for (std::int64_t i = 1; i < 40; ++i) // anywhere, backwards too
            targets.push_back(length * ((i * 23) % 40) / 40 + i * 11);
        for (const std::int64_t target : targets) {
            if (target < 0 || target >= length)
                continue;
            ASSERT_TRUE(seeking->seek(target)) << target;
            std::vector<float> got(static_cast<std::size_t>(std::min<std::int64_t>(1500, length - target)));
            for (long done = 0; done < static_cast<long>(got.size());) {
                const long n = seeking->read(got.data() + done, static_cast<long>(got.size()) - done);
                ASSERT_GT(n, 0) << target;
                done += n;
            }
            EXPECT_EQ(std::memcmp(got.data(), whole.data() + target, got.size() * sizeof(float)), 0) << "at " << target;
        }
    }
}

TEST(VorbisDecoder, SeeksEndWhereverPagesSayTheyAre)
{
    // Granule positions no encoder writes, which libvorbisfile's half-rate
    // seek took to lie between two samples. Nothing is promised of the
    // samples, only that every seek ends.
    const std::string a = trmtest::readAll(fixture("a.ogg"));
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"all one past the grid", shiftedGranules(a, 1)},
        {"one past the grid from the middle on", shiftedGranules(a, 1, a.size() / 2)},
        {"the second link one past its grid", trmtest::readAll(fixture("c_cut.ogg")) + shiftedGranules(a, 1)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const trmtest::TempFile file(k.bytes, ".ogg");
        const auto source = trm::openVorbis(file.path());
        ASSERT_TRUE(source);
        const std::int64_t length = source->info().length;
        std::vector<float> got(1500);
        for (std::int64_t i = 1; i < 64; ++i) {
            const std::int64_t target = length * ((i * 37) % 64) / 64 + i;
            ASSERT_TRUE(source->seek(target)) << target;
            EXPECT_GT(source->read(got.data(), static_cast<long>(got.size())), 0) << target;
        }
    }
}

TEST(VorbisDecoder, ReadsAFileWithATailWithoutPagesAsTheFileOrRefusesIt)
{
    // Zeros after the last page, as a preallocated or partial download has
    // them, or junk. libvorbisfile looked for the last page in time growing
    // with the square of such a tail, and read it again at the end of the
    // stream. The zeros are a sparse tail, which costs no disk.
    const std::string a = trmtest::readAll(fixture("a.ogg"));
    const std::string chain = trmtest::readAll(fixture("chain_odd.ogg"));
    const auto size = static_cast<std::uintmax_t>(a.size());
    const struct {
        const char *what;
        const std::string &pages;
        std::string junk;
        std::uintmax_t zeros;
        bool opens;
    } cases[] = {
        {"a few zeros", a, std::string(3000, '\0'), 0, true},
        {"zeros short of the pages", a, "", size - 1000, true},
        {"junk short of the pages", a, trmtest::randomBytes(a.size() / 2, 5), 0, true},
        {"a chain, then zeros", chain, "", chain.size() - 1000, true},
        {"zeros outnumbering the pages", a, "", size + 1000, false},
        {"junk outnumbering the pages", a, trmtest::randomBytes(a.size() + 1000, 6), 0, false},
        {"20 GiB of zeros", a, "", std::uintmax_t{20} << 30, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const trmtest::TempFile bare(k.pages, ".ogg");
        const trmtest::TempFile padded(k.pages + k.junk, ".ogg");
        std::filesystem::resize_file(padded.path(), k.pages.size() + k.junk.size() + k.zeros);
        const auto expected = trm::openVorbis(bare.path());
        const auto got = trm::openVorbis(padded.path());
        ASSERT_TRUE(expected);
        ASSERT_EQ(static_cast<bool>(got), k.opens);
        if (!got)
            continue;
        ASSERT_EQ(got->info().length, expected->info().length);
        EXPECT_EQ(readToTheEnd(*got), readToTheEnd(*expected));
        const std::int64_t length = got->info().length;
        for (const std::int64_t target : {length - 1, length - 5000, length / 3}) {
            ASSERT_TRUE(got->seek(target) && expected->seek(target)) << target;
            std::vector<float> left(1000), right(1000);
            const long n = got->read(left.data(), 1000);
            ASSERT_EQ(n, expected->read(right.data(), 1000)) << target;
            EXPECT_EQ(left, right) << target;
        }
    }
}

TEST(Decoders, DecodeAtAReducedRateWhereThatLosesNothing)
{
    // 44.1 kHz files: mpg123 brings them down to a quarter, Vorbis to half.
    const struct {
        const Backend &backend;
        long rate;
    } cases[] = {{kMpeg, 11025}, {kVorbis, 22050}};
    for (const auto &c : cases) {
        const auto source = c.backend.open(fixture(std::string("a") + c.backend.extension).c_str());
        ASSERT_TRUE(source) << c.backend.name;
        EXPECT_EQ(source->info().rate, c.rate) << c.backend.name;
    }
}

} // namespace
