/*
 * Turns what is remembered of a file into a compact byte string and back. Writer lays down a
 * version byte, a flag byte and the parts the flags name; the bits and levels of a stretch pass
 * through BitWriter as Rice-coded runs inside a length-prefixed blob. Reading takes the same
 * fields in the same order through Reader and BitReader, and yields nothing as soon as a field is
 * cut short or out of range, or when bytes are left over. The put and get functions form pairs: a
 * change to one needs its counterpart changed and kVersion bumped.
 */
#include "cache_format.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace trm {
namespace {

// Bumped whenever what is kept, how it is laid out, or how a file is
// analysed or compared, changes: entries of another version are never read.
constexpr std::uint8_t kVersion = 5;
// Bounds on what a damaged entry could make us allocate.
constexpr std::uint64_t kMaxWords = 1 << 16;
// Checked before the list is resized. An entry with 65 comparisons is refused whole, so a list
// given to serialise has to stay within this.
constexpr std::uint64_t kMaxComparisons = 64;
// Levels mostly hold for a hundred words and more.
constexpr int kLevelRice = 6;

// The second byte of an entry. Without kOutline only kDigest may be set, as the other flags
// describe parts that are written after the outline.
enum Flag : std::uint8_t {
    kDigest = 1,
    kOutline = 2,
    kSilent = 4,
    // 8: taken by a flag of earlier versions
    kSearch = 16,
    // The outline's anchor prints are not the middle of the searched
    // stretches, so they are kept on their own.
    kOwnAnchors = 32,
};
// A stretch's first byte: the Rice parameter of its flips below these.
enum StretchFlag : std::uint8_t { kRiceMask = 31, kShape = 32, kFine = 64 };

// Appends fields to `out` with no tags between them, so only the order of the calls tells Reader
// what comes next.
class Writer {
public:
    template <typename T>
    void raw(const T &v)
    {
        // The object's bytes are copied as they lie in memory, in the machine's own byte order,
        // which is only meaningful for such types.
        static_assert(std::is_trivially_copyable_v<T>);
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    void varint(std::uint64_t v)
    {
        // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC
        // 0x02.
        for (; v >= 0x80; v >>= 7)
            out += static_cast<char>(0x80 | (v & 0x7f));
        out += static_cast<char>(v);
    }
    // Zigzag moves the sign to the low bit, so that small negative values stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    void integer(std::int64_t v) { varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
    // The narrowest of an integer, a float and a double that holds `v`
    // exactly, its kind in the low two bits of the first varint.
    void number(double v)
    {
        // Below 2^52 the zigzag and the two kind bits together stay under 2^55, so no shift
        // overflows. 5.0 becomes 10, then 40, a single byte. Minus zero is kept out, as an integer
        // would lose its sign.
        if (std::isfinite(v) && std::abs(v) < 0x1p52 && v == std::trunc(v) && !(v == 0 && std::signbit(v))) {
            const std::int64_t i = static_cast<std::int64_t>(v);
            varint(((static_cast<std::uint64_t>(i) << 1) ^ static_cast<std::uint64_t>(i >> 63)) << 2);
        } else if (std::isfinite(v) && std::abs(v) <= FLT_MAX &&
                   std::bit_cast<std::uint64_t>(static_cast<double>(static_cast<float>(v))) ==
                       std::bit_cast<std::uint64_t>(v)) {
            // 0.5 survives the trip through float bit for bit and takes five bytes; 0.1 does not
            // and goes on to the double.
            varint(1);
            raw(static_cast<float>(v));
        } else {
            // Infinities and NaN end here too, nine bytes in all.
            varint(2);
            raw(v);
        }
    }
    void blob(std::string_view bytes)
    {
        varint(bytes.size());
        out += bytes;
    }
    std::string out;
};

// Takes fields in the order Writer put them. A failed read may already have moved `at_`, so the
// caller has to give up on the entry rather than try another field. `at_` stays within the input,
// which keeps the subtractions below from wrapping.
class Reader {
public:
    // Holds only a view: the bytes must outlive the reader and the views blob() hands out.
    explicit Reader(std::string_view in) : in_(in) {}
    template <typename T>
    bool raw(T &v)
    {
        if (in_.size() - at_ < sizeof v)
            return false;
        std::memcpy(&v, in_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    bool varint(std::uint64_t &v)
    {
        v = 0;
        for (int shift = 0; shift < 64 && at_ < in_.size(); shift += 7) {
            const auto b = static_cast<std::uint8_t>(in_[at_++]);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            // The tenth byte starts at bit 63, where a single bit fits: anything above 1 would be
            // lost in the shift, so it is refused.
            if (!(b & 0x80))
                return shift < 63 || b <= 1;
        }
        return false;
    }
    bool integer(std::int64_t &v)
    {
        std::uint64_t u = 0;
        if (!varint(u))
            return false;
        v = static_cast<std::int64_t>((u >> 1) ^ (0 - (u & 1)));
        return true;
    }
    // Refuses a value that does not fit T instead of cutting it short. The inner call takes the
    // 64-bit overload, which is preferred to the template.
    template <typename T>
    bool integer(T &v)
    {
        std::int64_t x = 0;
        if (!integer(x) || x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max())
            return false;
        v = static_cast<T>(x);
        return true;
    }
    bool number(double &v)
    {
        std::uint64_t head = 0;
        if (!varint(head))
            return false;
        // The low two bits give the kind. Only an integer has anything above them, so the other
        // two heads must be exactly 1 or 2.
        switch (head & 3) {
        case 0: {
            const std::uint64_t u = head >> 2;
            v = static_cast<double>(static_cast<std::int64_t>((u >> 1) ^ (0 - (u & 1))));
            return true;
        }
        case 1: {
            float f = 0;
            if (head != 1 || !raw(f))
                return false;
            v = f;
            return true;
        }
        case 2:
            return head == 2 && raw(v);
        default:
            return false;
        }
    }
    bool blob(std::string_view &bytes)
    {
        std::uint64_t n = 0;
        // Compared with what is left, since at_ + n could wrap for a damaged length.
        if (!varint(n) || n > in_.size() - at_)
            return false;
        bytes = in_.substr(at_, n);
        at_ += n;
        return true;
    }
    bool done() const { return at_ == in_.size(); }

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

// Packs bits into bytes from the lowest bit up, the order BitReader takes them in.
class BitWriter {
public:
    void put(std::uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bit((v >> i) & 1);
    }
    // Rice code: v >> k ones, a zero, then the low k bits, lowest first. With k = 2, 9 is written
    // as 110 and then 1, 0: five bits. Small values cost little more than k bits, large ones grow
    // by a bit for each 2^k.
    void rice(std::uint64_t v, int k)
    {
        for (std::uint64_t q = v >> k; q > 0; --q)
            bit(1);
        bit(0);
        for (int i = 0; i < k; ++i)
            bit((v >> i) & 1);
    }
    std::string finish()
    {
        // The last byte's unused high bits stay zero, which BitReader::done() checks. The string
        // is moved out, so this ends the writer's use.
        if (held_ > 0)
            out_ += static_cast<char>(acc_);
        return std::move(out_);
    }

private:
    void bit(std::uint64_t b)
    {
        acc_ |= static_cast<std::uint8_t>(b << held_);
        if (++held_ == 8) {
            out_ += static_cast<char>(acc_);
            acc_ = 0;
            held_ = 0;
        }
    }
    std::string out_;
    std::uint8_t acc_ = 0;
    int held_ = 0;
};

class BitReader {
public:
    explicit BitReader(std::string_view in) : in_(in) {}
    bool get(int n, std::uint32_t &v)
    {
        v = 0;
        for (int i = 0; i < n; ++i) {
            std::uint32_t b = 0;
            if (!bit(b))
                return false;
            v |= b << i;
        }
        return true;
    }
    // Fails past `limit`, as no value of a sound entry lies there.
    bool rice(int k, std::uint64_t limit, std::uint64_t &v)
    {
        std::uint64_t q = 0;
        for (std::uint32_t b = 1;;) {
            if (!bit(b))
                return false;
            if (!b)
                break;
            // Stops a long row of ones early, and keeps q << k within `limit`, so that the shift
            // below cannot overflow.
            if (++q > limit >> k)
                return false;
        }
        std::uint64_t low = 0;
        for (int i = 0; i < k; ++i) {
            std::uint32_t b = 0;
            if (!bit(b))
                return false;
            low |= static_cast<std::uint64_t>(b) << i;
        }
        v = q << k | low;
        return v <= limit;
    }
    // Whether all that is left is the last byte's padding.
    bool done() const
    {
        // Fewer than eight bits may remain and they must be zero. An empty input meets the second
        // test before back() is reached.
        return at_ + 7 >= 8 * in_.size() &&
               (at_ == 8 * in_.size() || (static_cast<std::uint8_t>(in_.back()) >> (at_ % 8)) == 0);
    }

private:
    bool bit(std::uint32_t &b)
    {
        if (at_ >= 8 * in_.size())
            return false;
        b = (static_cast<std::uint8_t>(in_[at_ / 8]) >> (at_ % 8)) & 1;
        ++at_;
        return true;
    }
    std::string_view in_;
    std::size_t at_ = 0;
};

// The bits that flip from each word to the next (from nothing, for the
// first), as one stream of 32 per word: the runs of bits that do not flip,
// the last up to a flip just past the end.
std::vector<std::uint64_t> unflippedRuns(const std::vector<std::uint32_t> &bits)
{
    // Words {5, 5} flip bits 0 and 2 of the first and none of the second, which gives the runs 0,
    // 1 and 61: with the two flips that makes 64 bits.
    std::vector<std::uint64_t> runs;
    std::uint64_t run = 0;
    std::uint32_t before = 0;
    for (const std::uint32_t w : bits) {
        std::uint32_t flips = w ^ before;
        before = w;
        int at = 0;
        while (flips) {
            const int skip = std::countr_zero(flips);
            runs.push_back(run + static_cast<std::uint64_t>(skip));
            run = 0;
            at += skip + 1;
            // Shifting a 32-bit word by 32 is undefined, so a flip in the top bit ends the word by
            // hand.
            flips = skip == 31 ? 0 : flips >> (skip + 1);
        }
        // What follows the word's last flip carries over into the next word's first run.
        run += static_cast<std::uint64_t>(32 - at);
    }
    // Pushed even when zero, as getWords stops only on a run that reaches the end exactly.
    runs.push_back(run);
    return runs;
}

// Tries each parameter the five bits of kRiceMask can hold and adds up the exact cost; a tie goes
// to the smaller. The runs 0, 1, 61 cost 65 bits at k = 0 and 18 at k = 4, the least.
int cheapestRice(const std::vector<std::uint64_t> &runs)
{
    int best = 0;
    std::uint64_t bestBits = UINT64_MAX;
    for (int k = 0; k <= kRiceMask; ++k) {
        std::uint64_t bits = 0;
        for (const std::uint64_t r : runs)
            bits += 1 + static_cast<std::uint64_t>(k) + (r >> k);
        if (bits < bestBits)
            best = k, bestBits = bits;
    }
    return best;
}

// Undoes unflippedRuns. `n` sets the allocation, so the caller has to bound it first.
bool getWords(BitReader &in, int k, std::size_t n, std::vector<std::uint32_t> &bits)
{
    bits.assign(n, 0);
    const std::uint64_t total = 32 * static_cast<std::uint64_t>(n);
    for (std::uint64_t at = 0;;) {
        std::uint64_t run = 0;
        // The limit is the distance to the end, so a run that passes it fails and the index below
        // stays in range.
        if (!in.rice(k, total - at, run))
            return false;
        if ((at += run) == total)
            break;
        bits[at / 32] |= 1u << (at % 32);
        ++at;
    }
    // The words hold flips so far; each one XORed with the restored word before it gives back the
    // original.
    for (std::size_t i = 1; i < n; ++i)
        bits[i] ^= bits[i - 1];
    return true;
}

// Levels as runs: the first level, then each run's length and which of
// the other two levels follows it.
void putLevels(BitWriter &out, const std::vector<Level> &levels)
{
    // Nothing is written for no levels, and getLevels reads nothing for n = 0.
    if (levels.empty())
        return;
    out.put(static_cast<std::uint32_t>(levels[0]), 2);
    for (std::size_t i = 0; i < levels.size();) {
        std::size_t j = i + 1;
        while (j < levels.size() && levels[j] == levels[i])
            ++j;
        // A run is at least one long, so its length less one is stored.
        out.rice(j - i - 1, kLevelRice);
        // Two neighbouring runs differ, so one bit tells the next level: 0 for the one after it
        // modulo 3, 1 for the remaining one. From level 0, 0 leads to 1 and 1 to 2. The last run
        // has no such bit.
        if (j < levels.size())
            out.put((static_cast<unsigned>(levels[i]) + 1) % 3 == static_cast<unsigned>(levels[j]) ? 0 : 1, 1);
        i = j;
    }
}

// Needs the count `n` from outside, as the stream does not mark its own end.
bool getLevels(BitReader &in, std::size_t n, std::vector<Level> &levels)
{
    levels.clear();
    if (n == 0)
        return true;
    std::uint32_t level = 0;
    if (!in.get(2, level) || level > static_cast<std::uint32_t>(Level::Loud))
        return false;
    levels.reserve(n);
    for (;;) {
        std::uint64_t run = 0;
        // Fewer than n levels are held whenever this is reached, so the limit cannot wrap, and a
        // run cannot pass n.
        if (!in.rice(kLevelRice, n - levels.size() - 1, run))
            return false;
        levels.insert(levels.end(), run + 1, static_cast<Level>(level));
        if (levels.size() == n)
            return true;
        std::uint32_t other = 0;
        if (!in.get(1, other))
            return false;
        level = (level + 1 + other) % 3;
    }
}

// Bits and levels share one bit stream with no gap between. Only the number of words is written,
// and getStretch expects as many levels.
void putStretch(Writer &w, const Stretch &s)
{
    const std::vector<std::uint64_t> runs = unflippedRuns(s.bits);
    const int k = cheapestRice(runs);
    BitWriter coded;
    for (const std::uint64_t r : runs)
        coded.rice(r, k);
    putLevels(coded, s.levels);
    // The parameter is at most 31, so it leaves the flag bits free.
    w.raw(static_cast<std::uint8_t>(k | (s.shape.empty() ? 0 : kShape) | (s.fine.empty() ? 0 : kFine)));
    w.varint(s.bits.size());
    w.blob(coded.finish());
    for (const std::vector<std::uint8_t> *v : {&s.shape, &s.fine})
        if (!v->empty())
            w.blob(std::string_view(reinterpret_cast<const char *>(v->data()), v->size()));
}

bool getStretch(Reader &r, Stretch &s)
{
    std::uint8_t head = 0;
    std::uint64_t n = 0;
    std::string_view coded;
    // A head with its top bit set is unknown and refused. The word count is checked before
    // getWords allocates by it.
    if (!r.raw(head) || (head & ~(kRiceMask | kShape | kFine)) || !r.varint(n) || n > kMaxWords || !r.blob(coded))
        return false;
    BitReader in(coded);
    // Levels start at the bit where the words end, so the words must be read first; done() then
    // shows that the two used up the blob.
    if (!getWords(in, head & kRiceMask, n, s.bits) || !getLevels(in, n, s.levels) || !in.done())
        return false;
    for (const auto &[flag, v] : {std::pair{kShape, &s.shape}, std::pair{kFine, &s.fine}}) {
        std::string_view bytes;
        if (head & flag) {
            // An empty part is written by leaving its flag out, so a flag with an empty blob marks
            // a damaged entry.
            if (!r.blob(bytes) || bytes.empty())
                return false;
            v->assign(bytes.begin(), bytes.end());
        }
    }
    return true;
}

// The print an anchor search takes for the file's own anchor: its
// stretches reach as far either side of it.
std::optional<AnchorPrint> middlePrint(const Stretch &s)
{
    // The print can only sit in the exact middle when the words to spare are even; the level count
    // is checked as the two lists are separate.
    const int spare = s.size() - AnchorPrint::kSpanWords;
    if (spare < 0 || spare % 2 != 0 || s.levels.size() != s.bits.size())
        return std::nullopt;
    return printAt<outline::kAnchorWords>(s, spare / 2);
}

bool same(const std::optional<AnchorPrint> &a, const AnchorPrint &b)
{
    return a && a->bits == b.bits && a->levels == b.levels;
}

// Levels kept raw are copied in as plain bytes and may hold any value, unlike those getLevels
// builds.
bool validLevels(const AnchorPrint &p)
{
    for (const Level l : p.levels)
        if (static_cast<int>(l) > static_cast<int>(Level::Loud))
            return false;
    return true;
}

// The order of the fields is the format: getComparison reads the same list.
void putComparison(Writer &w, const Remembered::Comparison &c)
{
    w.raw(c.first);
    w.number(c.delta);
    const DenseResult &d = c.result;
    for (const int v : {d.compared, d.places, d.heard})
        w.integer(v);
    w.number(d.worst);
    w.number(d.mean);
    const ShapeCount &s = d.shapes;
    for (const long v : {s.added, s.heardTheirs, s.lost, s.heardMine, s.linesAdded, s.linesTheirs, s.linesLost,
                         s.linesMine, s.bassAdded, s.bassLost})
        w.integer(v);
    w.number(s.gainDb);
    w.integer(s.prints);
}

// On failure `c` may be half filled, so deserialise drops the whole entry.
bool getComparison(Reader &r, Remembered::Comparison &c)
{
    DenseResult &d = c.result;
    ShapeCount &s = d.shapes;
    if (!r.raw(c.first) || !r.number(c.delta) || !r.integer(d.compared) || !r.integer(d.places) ||
        !r.integer(d.heard) || !r.number(d.worst) || !r.number(d.mean))
        return false;
    for (long *v : {&s.added, &s.heardTheirs, &s.lost, &s.heardMine, &s.linesAdded, &s.linesTheirs, &s.linesLost,
                    &s.linesMine, &s.bassAdded, &s.bassLost})
        if (!r.integer(*v))
            return false;
    return r.number(s.gainDb) && r.integer(s.prints);
}

} // namespace

std::string serialise(const Remembered &r)
{
    Writer w;
    w.raw(kVersion);
    // Both prints must match the middles of their stretches to be left out; if one differs, both
    // are written.
    const bool ownAnchors = r.outline && !(r.search && same(middlePrint(r.search->head), r.outline->head) &&
                                           same(middlePrint(r.search->tail), r.outline->tail));
    std::uint8_t flags = (r.digest ? kDigest : 0) | (r.outline ? kOutline : 0);
    if (r.outline)
        flags |= (r.outline->silent ? kSilent : 0) | (r.search ? kSearch : 0) | (ownAnchors ? kOwnAnchors : 0);
    w.raw(flags);
    if (r.digest)
        w.raw(r.digest->bytes);
    // The search and the comparisons are kept only alongside an outline; without one the entry
    // ends after the digest, if any.
    if (!r.outline)
        return std::move(w.out);
    const Outline &o = *r.outline;
    w.integer(o.durationMs);
    for (const double v : {o.start, o.end, o.loudStart, o.loudEnd, o.headAt, o.tailAt})
        w.number(v);
    if (r.search) {
        putStretch(w, r.search->head);
        putStretch(w, r.search->tail);
        w.number(r.search->headFrom);
        w.number(r.search->tailFrom);
    }
    if (ownAnchors)
        for (const AnchorPrint *p : {&o.head, &o.tail}) {
            w.raw(p->bits);
            w.raw(p->levels);
        }
    w.varint(r.comparisons.size());
    for (const Remembered::Comparison &c : r.comparisons)
        putComparison(w, c);
    // A member of a local is not moved on return by itself, so this saves a copy.
    return std::move(w.out);
}

std::optional<Remembered> deserialise(const std::string &bytes)
{
    Reader in(bytes);
    Remembered r;
    std::uint8_t version = 0, flags = 0;
    // Version first, as the rest of the layout depends on it. A digest with an outline, a search
    // and no anchors of its own has flags 1 + 2 + 16 = 19; 4 alone is refused for want of an
    // outline.
    if (!in.raw(version) || version != kVersion || !in.raw(flags) || flags >= 64 || (flags & 8) ||
        (!(flags & kOutline) && (flags & ~kDigest & ~kOutline)))
        return std::nullopt;
    if (flags & kDigest)
        if (!in.raw(r.digest.emplace().bytes))
            return std::nullopt;
    // An entry with neither part is still valid and gives an empty Remembered, not nullopt.
    if (!(flags & kOutline))
        return in.done() ? std::optional<Remembered>(std::move(r)) : std::nullopt;
    Outline &o = r.outline.emplace();
    o.silent = flags & kSilent;
    if (!in.integer(o.durationMs))
        return std::nullopt;
    for (double *v : {&o.start, &o.end, &o.loudStart, &o.loudEnd, &o.headAt, &o.tailAt})
        if (!in.number(*v))
            return std::nullopt;
    if (flags & kSearch) {
        AnchorSearch &s = r.search.emplace();
        if (!getStretch(in, s.head) || !getStretch(in, s.tail) || !in.number(s.headFrom) || !in.number(s.tailFrom))
            return std::nullopt;
    }
    if (flags & kOwnAnchors) {
        for (AnchorPrint *p : {&o.head, &o.tail})
            if (!in.raw(p->bits) || !in.raw(p->levels) || !validLevels(*p))
                return std::nullopt;
    } else {
        // With no anchors of their own, the prints can only come from the stretches, so the search
        // must be there and both middles must exist.
        if (!r.search)
            return std::nullopt;
        const std::optional<AnchorPrint> head = middlePrint(r.search->head), tail = middlePrint(r.search->tail);
        if (!head || !tail)
            return std::nullopt;
        o.head = *head;
        o.tail = *tail;
    }
    std::uint64_t n = 0;
    if (!in.varint(n) || n > kMaxComparisons)
        return std::nullopt;
    r.comparisons.resize(n);
    for (Remembered::Comparison &c : r.comparisons)
        if (!getComparison(in, c))
            return std::nullopt;
    // Bytes left over mean that the fields were not what was written, even if each one read well.
    if (!in.done())
        return std::nullopt;
    return r;
}

} // namespace trm
