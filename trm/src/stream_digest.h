// A digest of the audio stream a file carries, with its tags left out, so
// that a byte-identical copy and a retagged one share it. The matcher hands
// a file whose digest it has seen the text that digest got, whatever else it
// has learnt since.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace trm {

struct StreamDigest {
    // 128 bits: no accidental clash between two streams of any collection,
    // cheap to keep for every file.
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const StreamDigest &) const = default;
};

struct StreamDigestHash {
    std::size_t operator()(const StreamDigest &d) const
    {
        std::size_t h;
        std::memcpy(&h, d.bytes.data(), sizeof h);
        return h;
    }
};

using Digester = std::optional<StreamDigest> (*)(const char *path);

// Empty when the file cannot be read to its end, or is not laid out the way
// its format's tags allow: such a file is matched as if it had no digest.
// MP3: the bytes between ID3v2 tags in front and ID3v1, APE, Lyrics3 and
// appended ID3v2 tags behind. Ogg: every packet of every logical stream but
// Vorbis comment headers, and each stream's first and last granule position,
// so that neither another serial number nor other pages of comments part
// copies.
std::optional<StreamDigest> digestMpegStream(const char *path);
std::optional<StreamDigest> digestVorbisStream(const char *path);

} // namespace trm
