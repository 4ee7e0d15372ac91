#include "ogg_end.h"

#include <ogg/ogg.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ogg_sync.h"

namespace trm {
namespace {

// libvorbisfile's step back when it looks for the last page.
constexpr std::int64_t kStep = 65536;
constexpr std::int64_t kPageHeader = 27;
constexpr std::int64_t kMaxPage = kPageHeader + 255 + 255 * 255;
// Past this, a tail is refused whatever comes before it, so that a file
// written full of zeros is not read for long before it is.
constexpr std::int64_t kMaxTail = 64 << 20;

// Whether a page-free tail of `tail` bytes after `pages` bytes is damage.
bool tooLong(std::int64_t tail, std::int64_t pages) { return tail > std::min(pages, kMaxTail); }

class Sync {
public:
    // Whether libogg takes `bytes` for one whole page, checksum included:
    // what libvorbisfile's scan would take for one.
    bool isPage(const unsigned char *bytes, std::int64_t length)
    {
        ogg_sync_reset(&sync_.sync);
        char *buffer = ogg_sync_buffer(&sync_.sync, static_cast<long>(length));
        if (!buffer)
            return false;
        std::memcpy(buffer, bytes, static_cast<std::size_t>(length));
        ogg_sync_wrote(&sync_.sync, static_cast<long>(length));
        ogg_page page;
        return ogg_sync_pageseek(&sync_.sync, &page) > 0;
    }

private:
    OggSync sync_;
};

// Whether [from, to) holds no data but a hole; false when the file system
// cannot tell.
bool allHole(int fd, std::int64_t from, std::int64_t to)
{
    const off_t data = lseek(fd, static_cast<off_t>(from), SEEK_DATA);
    return data < 0 ? errno == ENXIO : data >= to;
}

bool readFully(int fd, unsigned char *out, std::int64_t bytes, std::int64_t offset)
{
    while (bytes > 0) {
        const ssize_t n = pread(fd, out, static_cast<std::size_t>(bytes), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        bytes -= n;
        offset += n;
    }
    return true;
}

// Where the last whole page that starts in `window`, the `count` bytes of
// the file from `from` on, ends; -1 when none does.
std::int64_t lastPageEnd(int fd, std::int64_t size, const unsigned char *window, std::int64_t count, std::int64_t from,
                         Sync &sync, std::vector<unsigned char> &page)
{
    std::vector<std::int64_t> starts;
    for (std::int64_t i = 0; i < count; ++i) {
        const void *found = memchr(window + i, 'O', static_cast<std::size_t>(count - i));
        if (!found)
            break;
        i = static_cast<const unsigned char *>(found) - window;
        // A capture pattern that runs past the window is checked in the file.
        if (i + 4 > count || std::memcmp(window + i, "OggS", 4) == 0)
            starts.push_back(from + i);
    }
    unsigned char header[kPageHeader + 255];
    for (auto s = starts.rbegin(); s != starts.rend(); ++s) {
        const std::int64_t start = *s;
        if (start + kPageHeader > size || !readFully(fd, header, kPageHeader, start) ||
            std::memcmp(header, "OggS", 4) != 0)
            continue;
        const std::int64_t segments = header[26];
        if (start + kPageHeader + segments > size ||
            !readFully(fd, header + kPageHeader, segments, start + kPageHeader))
            continue;
        std::int64_t length = kPageHeader + segments;
        for (std::int64_t i = 0; i < segments; ++i)
            length += header[kPageHeader + i];
        if (start + length > size)
            continue;
        page.resize(static_cast<std::size_t>(length));
        if (readFully(fd, page.data(), length, start) && sync.isPage(page.data(), length))
            return start + length;
    }
    return -1;
}

} // namespace

std::int64_t oggVisibleSize(int fd, std::int64_t size)
{
    const off_t was = lseek(fd, 0, SEEK_CUR);
    Sync sync;
    std::vector<unsigned char> window, page;
    std::int64_t result = -1;
    // Steps are counted back from the end of the file, as libvorbisfile
    // counts them: [top - kStep, top). No page starts at or after `top`.
    for (std::int64_t top = size; top > 0;) {
        // Whatever is found below, its end lies before top + kMaxPage.
        if (tooLong(size - (top + kMaxPage), top + kMaxPage))
            break;
        const std::int64_t bottom = std::max<std::int64_t>(0, top - kStep);
        if (allHole(fd, bottom, top)) {
            // The hole's start, by bisection: no page starts in a hole.
            std::int64_t lo = 0, hi = bottom;
            while (lo < hi) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                if (allHole(fd, mid, top))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            if (lo == 0)
                break;
            // On to the step that holds the byte before the hole.
            top = size - (size - lo) / kStep * kStep;
            continue;
        }
        window.resize(static_cast<std::size_t>(top - bottom));
        if (!readFully(fd, window.data(), top - bottom, bottom))
            break;
        const std::int64_t end = lastPageEnd(fd, size, window.data(), top - bottom, bottom, sync, page);
        if (end >= 0) {
            // The step above this one still holds the end of every page, and
            // libvorbisfile's steps back land where they did.
            if (!tooLong(size - end, end))
                result = std::min(size, top + kStep);
            break;
        }
        top = bottom;
    }
    if (was >= 0)
        lseek(fd, was, SEEK_SET);
    return result;
}

} // namespace trm
