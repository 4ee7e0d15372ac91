#include "audio_source.h"

#include <vorbis/vorbisfile.h>

#include <sys/stat.h>

#include <algorithm>

namespace trm {
namespace {

constexpr long kMinRate = 8000;
constexpr long kMaxRate = 192000;
constexpr int kMaxChannels = 8;
// Streams at this rate or above keep everything analysed when decoded at half
// of it.
constexpr long kMinHalfRate = 32000;
// Bound on consecutive holes or errors before a stream is given up, so that a
// damaged file cannot keep a call spinning.
constexpr int kMaxHoles = 32;

class VorbisSource final : public AudioSource {
public:
    ~VorbisSource() override { ov_clear(&vf_); }

    bool open(const char *path)
    {
        // A pipe or a device would block or never end.
        struct stat st {};
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        if (ov_fopen(path, &vf_) != 0)
            return false;
        if (!ov_seekable(&vf_))
            return false;
        // Chained files whose links differ in rate would need re-planning in
        // mid-stream; they are rare enough to refuse.
        const vorbis_info *first = ov_info(&vf_, 0);
        if (!first || first->rate < kMinRate || first->rate > kMaxRate)
            return false;
        for (long link = 0; link < ov_streams(&vf_); ++link) {
            const vorbis_info *vi = ov_info(&vf_, link);
            if (!vi || vi->rate != first->rate || vi->channels < 1 ||
                vi->channels > kMaxChannels)
                return false;
        }
        info_.rate = first->rate;
        info_.length = ov_pcm_total(&vf_, -1);
        // Nothing above 5 kHz is analysed, so a fast stream is decoded at half
        // its rate, which skips half of each inverse transform and of the
        // rate conversion. Positions stay the stream's own; a half-rate
        // stream yields one sample for every two, the last one rounded up.
        if (first->rate >= kMinHalfRate && ov_halfrate(&vf_, 1) == 0) {
            shift_ = 1;
            info_.rate /= 2;
            info_.length = (info_.length + 1) / 2;
        }
        return info_.length > 0;
    }

    StreamInfo info() const override { return info_; }

    bool seek(std::int64_t pos) override { return ov_pcm_seek(&vf_, pos << shift_) == 0; }

    long read(float *out, long max) override
    {
        int holes = 0;
        for (;;) {
            float **pcm = nullptr;
            int link = 0;
            long n = ov_read_float(&vf_, &pcm, static_cast<int>(std::min(max, 4096L)), &link);
            if (n == OV_HOLE && ++holes < kMaxHoles)
                continue;
            if (n <= 0)
                return n == 0 ? 0 : -1;
            const vorbis_info *vi = ov_info(&vf_, link);
            const int channels = vi ? vi->channels : 0;
            if (channels < 1 || channels > kMaxChannels)
                return -1;
            const float scale = 1.0f / static_cast<float>(channels);
            for (long i = 0; i < n; ++i) {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += pcm[c][i];
                out[i] = sum * scale;
            }
            return n;
        }
    }

private:
    // ov_clear() is safe on a zeroed or failed handle, so the destructor
    // needs no record of how far open() got.
    OggVorbis_File vf_{};
    StreamInfo info_;
    int shift_ = 0; // 1 when decoding at half rate
};

} // namespace

std::unique_ptr<AudioSource> openVorbis(const char *path)
{
    auto source = std::make_unique<VorbisSource>();
    if (!source->open(path))
        return nullptr;
    return source;
}

} // namespace trm
