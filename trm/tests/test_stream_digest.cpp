// The stream digest: what copies share, what tells streams apart, and what
// it refuses to vouch for.
#include "stream_digest.h"
#include "support.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

namespace {

using trmtest::fixture;
using trmtest::readAll;
using trmtest::TempFile;

// The digesters take a path, so the bytes go through a file. The TempFile is a named local so that
// it lives until the digester has returned.
std::optional<trm::StreamDigest> digestOf(trm::Digester digester, const std::string &bytes, const char *extension)
{
    const TempFile f(bytes, extension);
    return digester(f.path());
}

// Four bytes of seven bits each, most significant first, the top bit of each clear: 300 = 2 * 128
// + 44 becomes 0, 0, 2, 44. Holds 28 bits; anything above them is dropped.
std::string syncsafe(std::uint32_t v)
{
    return {static_cast<char>(v >> 21 & 127), static_cast<char>(v >> 14 & 127), static_cast<char>(v >> 7 & 127),
            static_cast<char>(v & 127)};
}

// An ID3v2.4 tag of one text frame, with a footer when asked: "3DI" marks
// a tag appended behind the audio.
std::string id3v24(const std::string &title, bool footer)
{
    // The frame's size counts the encoding byte (3, UTF-8) and the title, but not the ten bytes of
    // ID, size and flags. For "one" it is 4, and the whole frame takes 14 bytes.
    const std::string frame =
        "TIT2" + syncsafe(static_cast<std::uint32_t>(title.size() + 1)) + std::string(2, '\0') + '\3' + title;
    const std::string size = syncsafe(static_cast<std::uint32_t>(frame.size()));
    // This flag is what tells a parser that ten footer bytes follow; the tag's size field leaves
    // out both header and footer.
    const char flags = footer ? '\x10' : '\0';
    // The explicit length 5 keeps the zero byte of the version, at which a plain literal would
    // end.
    std::string tag = std::string("ID3\4\0", 5) + flags + size + frame;
    if (footer)
        tag += std::string("3DI\4\0", 5) + flags + size;
    return tag;
}

// Both sizes are decimal text. The last one counts from LYRICSBEGIN to the end of the lyrics,
// leaving out itself and the closing mark: "la la" gives 00005 for the field and 11 + 3 + 5 + 5 =
// 000024 for the body. The buffers have room for just these digits, so lyrics must stay below
// 100000 bytes.
std::string lyrics3v2(const std::string &lyrics)
{
    char field[6], size[7];
    std::snprintf(field, sizeof field, "%05zu", lyrics.size());
    const std::string body = "LYRICSBEGIN" + std::string("LYR") + field + lyrics;
    std::snprintf(size, sizeof size, "%06zu", body.size());
    return body + size + "LYRICS200";
}

// Every page of an Ogg file through `change` (given each page's index),
// its checksum set anew.
std::string rewritePages(const std::string &bytes, const std::function<void(ogg_page &, int)> &change)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::string out;
    ogg_page page;
    // Stops at the first result other than a whole page, so an incomplete last page, or whatever
    // follows a gap, is left out of the result.
    for (int i = 0; ogg_sync_pageout(&sync, &page) == 1; ++i) {
        // The page points into the sync buffer and is edited in place. The checksum covers header
        // and body, so it is set after the change, and the page is copied out before the next
        // ogg_sync_pageout can invalidate it.
        change(page, i);
        ogg_page_checksum_set(&page);
        out.append(reinterpret_cast<const char *>(page.header), static_cast<std::size_t>(page.header_len));
        out.append(reinterpret_cast<const char *>(page.body), static_cast<std::size_t>(page.body_len));
    }
    ogg_sync_clear(&sync);
    return out;
}

std::string withSerial(const std::string &bytes, std::uint32_t serial)
{
    return rewritePages(bytes, [&](ogg_page &p, int) {
        // The serial number is bytes 14 to 17 of a page header, lowest byte first: 0x51e51a1 is
        // stored as a1 51 1e 05.
        for (int i = 0; i < 4; ++i)
            p.header[14 + i] = static_cast<unsigned char>(serial >> (8 * i));
    });
}

TEST(StreamDigest, CopiesShareItAndOtherStreamsDoNot)
{
    const std::string mp3 = readAll(fixture("a.mp3")), ogg = readAll(fixture("a.ogg"));
    // One bit is flipped in the middle of page 20, counted from 0. With the checksum set anew the
    // page is still valid, so only the changed audio can tell the digests apart.
    std::string mp3Flipped = mp3, oggFlipped = rewritePages(ogg, [](ogg_page &p, int i) {
                                      if (i == 20)
                                          p.body[p.body_len / 2] ^= 0x10;
                                  });
    mp3Flipped[mp3.size() / 2] ^= 0x10;
    struct Case {
        const char *what;
        trm::Digester digester;
        const char *extension;
        std::string left, right;
        bool same;
    };
    // The chained case gives its second part the serial 77, as the streams of one Ogg file need
    // serial numbers that differ.
    const Case cases[] = {
        {"an MP3 and its byte-for-byte copy", trm::digestMpegStream, ".mp3", mp3, mp3, true},
        {"ID3v2 in front, APE and ID3v1 behind", trm::digestMpegStream, ".mp3", mp3, readAll(fixture("a_retag.mp3")),
         true},
        {"two ID3v2.4 tags in front, Lyrics3 and an appended ID3v2 behind", trm::digestMpegStream, ".mp3", mp3,
         id3v24("one", true) + id3v24("two", false) + mp3 + lyrics3v2("la la") + id3v24("three", true), true},
        {"an MP3 without its encoder header frame", trm::digestMpegStream, ".mp3", mp3,
         readAll(fixture("a_noheader.mp3")), false},
        {"an MP3 at another bit rate", trm::digestMpegStream, ".mp3", mp3, readAll(fixture("a_v6.mp3")), false},
        {"an MP3 with one byte of audio changed", trm::digestMpegStream, ".mp3", mp3, mp3Flipped, false},
        {"an MP3 cut short", trm::digestMpegStream, ".mp3", mp3, mp3.substr(0, mp3.size() - 2000), false},
        {"an Ogg and its byte-for-byte copy", trm::digestVorbisStream, ".ogg", ogg, ogg, true},
        {"other comments", trm::digestVorbisStream, ".ogg", ogg, readAll(fixture("a_retag.ogg")), true},
        {"comments over more pages, every later page numbered anew", trm::digestVorbisStream, ".ogg", ogg,
         readAll(fixture("a_longtag.ogg")), true},
        {"another serial number", trm::digestVorbisStream, ".ogg", ogg, withSerial(ogg, 0x51e51a1), true},
        {"an Ogg at another quality", trm::digestVorbisStream, ".ogg", ogg, readAll(fixture("a_q2.ogg")), false},
        {"an Ogg with one byte of audio changed", trm::digestVorbisStream, ".ogg", ogg, oggFlipped, false},
        {"an Ogg chained to another recording", trm::digestVorbisStream, ".ogg", ogg,
         ogg + withSerial(readAll(fixture("b.ogg")), 77), false},
    };
    for (const Case &c : cases) {
        const std::optional<trm::StreamDigest> left = digestOf(c.digester, c.left, c.extension);
        const std::optional<trm::StreamDigest> right = digestOf(c.digester, c.right, c.extension);
        // Both digests must exist even where they should differ; otherwise a refused file would
        // pass as a different stream.
        ASSERT_TRUE(left && right) << c.what;
        EXPECT_EQ(*left == *right, c.same) << c.what;
    }
}

TEST(StreamDigest, NoneWhereTheLayoutCannotBeTrusted)
{
    const std::string mp3 = readAll(fixture("a.mp3")), ogg = readAll(fixture("a.ogg"));
    const std::string id3 = id3v24("title", false);
    // Claims far more than it holds.
    std::string overlong = id3;
    // The size follows three bytes of "ID3", two of version and one of flags, hence offset 6. Four
    // bytes replace four, so nothing after them moves.
    overlong.replace(6, 4, syncsafe(50'000'000));
    struct Case {
        const char *what;
        trm::Digester digester;
        const char *extension;
        std::string bytes;
    };
    // An ID3v1 tag is 128 bytes, "TAG" and 125 more. Behind an MP3 such a tag leaves the digest
    // unchanged, but an Ogg file must consist of pages to its end.
    const Case cases[] = {
        {"an empty MP3", trm::digestMpegStream, ".mp3", ""},
        {"an MP3 of tags alone", trm::digestMpegStream, ".mp3", id3 + id3v24("again", true)},
        {"an ID3v2 tag longer than the file", trm::digestMpegStream, ".mp3", overlong + mp3},
        {"an empty Ogg", trm::digestVorbisStream, ".ogg", ""},
        {"an Ogg cut inside a page", trm::digestVorbisStream, ".ogg", ogg.substr(0, ogg.size() - 100)},
        {"junk between Ogg pages", trm::digestVorbisStream, ".ogg",
         ogg.substr(0, 5000) + trmtest::randomBytes(3000, 9) + ogg.substr(5000)},
        {"an Ogg with an ID3v1 tag behind", trm::digestVorbisStream, ".ogg", ogg + "TAG" + std::string(125, ' ')},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(digestOf(c.digester, c.bytes, c.extension)) << c.what;
    for (const trm::Digester digester : {trm::digestMpegStream, trm::digestVorbisStream}) {
        EXPECT_FALSE(digester("/nonexistent/a.mp3"));
        // On Linux a directory can be opened for reading and fails only when read, so a successful
        // open must not be enough for a digest.
        EXPECT_FALSE(digester(TRM_FIXTURE_DIR));
    }
}

} // namespace
