// The matcher's decisions on small synthetic recordings: what must join a
// recording's group and what must stay apart.
#include "matcher.h"

#include "analysis.h"
#include "synthetic_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <vector>

namespace {

using trmtest::chords;
using trmtest::Signal;
using trmtest::SyntheticSource;

struct Track {
    double seconds;
    Signal signal;
    long rate = 11025;
    double decodableSeconds = -1; // where it stops decoding; -1: at its end
    // Whether its source says it seeks exactly, so that the matcher shares
    // the reading of it between threads.
    bool exactSeeks = false;
};

// The matcher opens a group's first file again by path; here paths name
// tracks in this table.
std::map<std::string, Track> &tracks()
{
    static std::map<std::string, Track> table;
    return table;
}

// How often each track was opened.
std::map<std::string, int> &opens()
{
    static std::map<std::string, int> table;
    return table;
}

std::unique_ptr<trm::AudioSource> openTrack(const char *path)
{
    ++opens()[path];
    const auto it = tracks().find(path);
    if (it == tracks().end())
        return nullptr;
    const Track &t = it->second;
    auto source = std::make_unique<SyntheticSource>(t.rate, static_cast<std::int64_t>(t.seconds * t.rate), t.signal);
    if (t.decodableSeconds >= 0)
        source->decodable = static_cast<std::int64_t>(t.decodableSeconds * t.rate);
    source->exact = t.exactSeeks;
    return source;
}

std::string sign(trm::Matcher &m, const std::string &name, const Track &track,
                 const std::optional<trm::StreamDigest> &digest = std::nullopt)
{
    tracks()[name] = track;
    const std::unique_ptr<trm::AudioSource> source = openTrack(name.c_str());
    return m.sign(*source, name.c_str(), openTrack, digest);
}

constexpr double kSongSeconds = 30;
// Audio for kSongSeconds, silence after.
const Signal kSong = [](double t) { return t < kSongSeconds ? chords(1, t) : 0.0f; };
const Signal kSilence = [](double) { return 0.0f; };

Signal padded(double before, Signal s)
{
    return [=](double t) { return t < before ? 0.0f : s(t - before); };
}
Signal from(double offset, Signal s)
{
    return [=](double t) { return s(t + offset); };
}
Signal scaled(float gain, Signal s)
{
    return [=](double t) { return gain * s(t); };
}
// `seconds` of another recording in place of the song from `at` on.
Signal spliced(double at, double seconds)
{
    return [=](double t) { return t >= at && t < at + seconds ? chords(2, t) : chords(1, t); };
}
Signal hiss(float level, unsigned seed)
{
    return [=](double t) {
        std::uint32_t h = static_cast<std::uint32_t>(t * 44100.0 + 0.5) * 2654435761u ^ seed;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        return level * (static_cast<float>(h & 0xffff) / 32768.0f - 1.0f);
    };
}

TEST(Matcher, JoinsCopiesThatDifferInSilenceGainOrALittleAudioAtAnEnd)
{
    struct Case {
        const char *what;
        Track copy;
    };
    const Case cases[] = {
        {"the same", {kSongSeconds, kSong}},
        {"at 44.1 kHz", {kSongSeconds, kSong, 44100}},
        {"6 dB softer", {kSongSeconds, scaled(0.5f, kSong)}},
        {"15 dB softer", {kSongSeconds, scaled(0.178f, kSong)}},
        {"1 s of silence before, 3 s after", {kSongSeconds + 4, padded(1, kSong)}},
        {"0.3 s of silence before", {kSongSeconds + 0.3, padded(0.3, kSong)}},
        {"5 s of silence after", {kSongSeconds + 5, kSong}},
        {"the first 0.8 s trimmed", {kSongSeconds - 0.8, from(0.8, kSong)}},
        {"the last 1 s trimmed", {kSongSeconds - 1, kSong}},
        {"trimmed at the start, padded at the end",
         {kSongSeconds + 1, [](double t) { return t < kSongSeconds - 0.5 ? chords(1, t + 0.5) : 0.0f; }}},
    };
    for (const Case &c : cases) {
        trm::Matcher m;
        const std::string song = sign(m, "song", {kSongSeconds, padded(0, kSong)});
        ASSERT_EQ(song.size(), 32u);
        EXPECT_EQ(sign(m, c.what, c.copy), song) << c.what;
    }
}

TEST(Matcher, JoinsALouderCopyWhoseSoftEndingOutlastsTheOriginals)
{
    // 20 s of music, then a tail that starts below -50 dBFS and sinks
    // through -70 dBFS slowly: 8 dB more keep it audible 2 s longer.
    const Signal softEnding = [](double t) {
        if (t < 20)
            return chords(1, t);
        return static_cast<float>(std::pow(10.0, (-49 - 4 * (t - 20)) / 20)) * chords(1, t);
    };
    for (const bool louderFirst : {false, true}) {
        trm::Matcher m;
        const Track original{32, softEnding}, louder{32, scaled(2.5f, softEnding)};
        const std::string first = sign(m, "first", louderFirst ? louder : original);
        EXPECT_EQ(sign(m, "second", louderFirst ? original : louder), first) << "louder first: " << louderFirst;
    }
}

TEST(Matcher, KeepsApartWhatLacksOrChangesAudio)
{
    struct Case {
        const char *what;
        Track other;
    };
    const Case cases[] = {
        {"5 s replaced at the start", {kSongSeconds, spliced(0, 5)}},
        {"5 s replaced in the middle", {kSongSeconds, spliced(12.3, 5)}},
        {"5 s replaced at the end", {kSongSeconds, spliced(kSongSeconds - 5, 5)}},
        {"5 s of silence in the middle",
         {kSongSeconds, [](double t) { return t >= 10 && t < 15 ? 0.0f : chords(1, t); }}},
        {"2 % faster", {kSongSeconds / 1.02, [](double t) { return chords(1, t * 1.02); }}},
        {"2 % slower", {kSongSeconds / 0.98, [](double t) { return chords(1, t * 0.98); }}},
        {"another recording, same length", {kSongSeconds, [](double t) { return chords(3, t); }}},
        {"another recording mixed in at -20 dB",
         {kSongSeconds, [](double t) { return chords(1, t) + 0.1f * chords(2, t); }}},
        {"3 s trimmed from the start", {kSongSeconds - 3, from(3, kSong)}},
        {"cut 10 s shorter", {kSongSeconds - 10, kSong}},
        {"silence of the same length", {kSongSeconds, kSilence}},
        // Past 20 dB, so that a chain of ever softer copies cannot join
        // music with what is nearly silence.
        {"30 dB softer", {kSongSeconds, scaled(0.0316f, kSong)}},
    };
    for (const Case &c : cases) {
        trm::Matcher m;
        const std::string song = sign(m, "song", {kSongSeconds, kSong});
        EXPECT_NE(sign(m, c.what, c.other), song) << c.what;
        // And the other way round: which of two files comes first must not
        // change whether they group.
        trm::Matcher reversed;
        const std::string other = sign(reversed, c.what, c.other);
        EXPECT_NE(sign(reversed, "song", {kSongSeconds, kSong}), other) << c.what << ", reversed";
    }
}

// Music whose partials hold still: four notes at once, changing every 2 s,
// each `detuneHz` higher.
float heldNotes(unsigned seed, double t, double detuneHz = 0)
{
    const int step = static_cast<int>(std::floor(t / 2));
    std::uint32_t h = static_cast<std::uint32_t>(step) * 2654435761u ^ seed * 0x9e3779b9u;
    float v = 0;
    for (int k = 0; k < 4; ++k) {
        h = h * 1664525u + 1013904223u;
        const double hz = 800 + (h >> 8) % 1500 + detuneHz;
        v += static_cast<float>(0.2 * std::sin(2 * M_PI * hz * t));
    }
    return v;
}

// A song, and a mix of it with another recording that only one rule sees:
// a copy joins the song, the mix stays apart, and with that rule switched
// off (`without`) the mix joins too; in either order.
void expectOnlyTheRuleKeepsTheMixApart(const Signal &song, const Signal &mixed, const trm::MatchRules &without)
{
    struct Case {
        const char *what;
        trm::MatchRules rules;
        Signal other;
        bool together;
    };
    const Case cases[] = {
        {"a copy 6 dB softer, 0.5 s of silence before", {}, padded(0.5, scaled(0.5f, song)), true},
        {"the mix", {}, mixed, false},
        {"the mix, the rule switched off", without, mixed, true},
    };
    for (const Case &c : cases)
        for (bool swap : {false, true}) {
            trm::Matcher m(c.rules);
            const Track a{kSongSeconds, song}, b{kSongSeconds + 0.5, c.other};
            const std::string first = sign(m, "first", swap ? b : a);
            EXPECT_EQ(sign(m, "second", swap ? a : b) == first, c.together) << c.what << (swap ? ", swapped" : "");
        }
}

TEST(Matcher, KeepsApartARecordingMixedInBetweenTheMusicsPartials)
{
    // Chords for the bits, held notes for the lines. Each note of the other
    // recording lies 70 Hz above one of the song's and 16 dB under it:
    // inside the song's semitone bands everywhere, so the band levels cannot
    // tell; between its partials, where a copy has nothing, it holds a line.
    const Signal song = [](double t) { return chords(1, t) + heldNotes(1, t); };
    trm::MatchRules bandsOnly;
    bandsOnly.minOwnLines = 1000000;
    expectOnlyTheRuleKeepsTheMixApart(
        song, [=](double t) { return song(t) + 0.15f * heldNotes(1, t, 70); }, bandsOnly);
}

// A bass line: one note at a time, changing every 2 s, between 40 and 80 Hz.
float bassLine(unsigned seed, double t)
{
    const int step = static_cast<int>(std::floor(t / 2));
    const std::uint32_t h = (static_cast<std::uint32_t>(step) * 2654435761u ^ seed * 0x9e3779b9u) * 1664525u;
    return static_cast<float>(std::sin(2 * M_PI * (40 + (h >> 8) % 40) * t));
}

TEST(Matcher, KeepsApartARecordingMixedInWhoseBassAloneRisesAboveTheMusic)
{
    // The song holds nothing below 200 Hz; the other recording adds only a
    // bass line, 12 dB under the song's partials: nothing in the music's
    // bands, nothing between its partials.
    const Signal song = [](double t) { return chords(1, t); };
    trm::MatchRules noBass;
    noBass.minOwnBass = 1000000;
    expectOnlyTheRuleKeepsTheMixApart(
        song, [=](double t) { return song(t) + 0.05f * bassLine(2, t); }, noBass);
}

// Where the dense prints of the song, `length` seconds long, lie, in seconds.
std::vector<double> densePlacesOfSong(double length = kSongSeconds)
{
    tracks()["song"] = {length, kSong};
    const std::unique_ptr<trm::AudioSource> source = openTrack("song");
    std::optional<trm::StretchReader> reader = trm::StretchReader::open(*source);
    const std::optional<trm::Outline> o = trm::takeOutline(*reader);
    std::vector<double> seconds;
    for (const double at : trm::densePlaces(*o))
        seconds.push_back(at / trm::fp::kRate);
    return seconds;
}

// `seconds` of another recording centred on each of `places`.
Signal replacedAround(std::vector<double> places, double seconds)
{
    return [=](double t) {
        for (const double at : places)
            if (std::abs(t - at) < seconds / 2)
                return chords(2, t);
        return chords(1, t);
    };
}

// A copy of the song under other rules, and whether it must join the song.
struct RulesCase {
    const char *what;
    trm::MatchRules rules;
    Signal copy;
    bool together;
};

void expectAgainst(const Signal &song, const std::vector<RulesCase> &cases)
{
    for (const RulesCase &c : cases) {
        trm::Matcher m(c.rules);
        const std::string text = sign(m, "song", {kSongSeconds, song});
        EXPECT_EQ(sign(m, c.what, {kSongSeconds, c.copy}) == text, c.together) << c.what;
    }
}

void expectAgainstSong(const std::vector<RulesCase> &cases) { expectAgainst(kSong, cases); }

TEST(Matcher, LetsOffOneBlurredPrintOnlyWhenTheHalfWayPrintsAroundItAgree)
{
    const std::vector<double> places = densePlacesOfSong();
    ASSERT_GE(places.size(), 11u);
    ASSERT_EQ(places.size() % 2, 1u); // compared prints at both ends
    // Prints 4 and 8 are compared; 3, 5, 7 and 9 lie half-way to the next.
    const double gap = places[5] - places[4];
    trm::MatchRules lenient;
    lenient.maxLonePrintRate = 1; // whatever the blur, the neighbours decide
    trm::MatchRules strict;
    strict.maxLonePrintRate = strict.maxPrintRate;
    expectAgainstSong({
        {"one compared print blurred", lenient, replacedAround({places[4] + 0.18}, gap), true},
        {"one compared print blurred, no allowance", strict, replacedAround({places[4] + 0.18}, gap), false},
        {"a print and its half-way neighbour", lenient, replacedAround({places[4] + gap / 2 + 0.18}, 2 * gap), false},
        {"two compared prints blurred", lenient, replacedAround({places[4] + 0.18, places[8] + 0.18}, gap), false},
    });
    // The half-way prints are read from the first file when asked for; once
    // it is gone, nothing is let off.
    trm::Matcher m(lenient);
    const std::string song = sign(m, "song", {kSongSeconds, kSong});
    EXPECT_EQ(sign(m, "copy", {kSongSeconds, kSong}), song);
    tracks().erase("song");
    EXPECT_NE(sign(m, "blurred", {kSongSeconds, replacedAround({places[4] + 0.18}, gap)}), song);
}

TEST(Matcher, AHalfWayPrintInOtherAudioGivesAwayAComparedPrintThatOnlyJustAgrees)
{
    const std::vector<double> places = densePlacesOfSong();
    ASSERT_GE(places.size(), 7u);
    // Other audio over half-way print 5 only; compared prints 4 and 6 keep
    // the song.
    const double gap = places[5] - places[4];
    const Signal halfwayReplaced = replacedAround({places[5] + 0.18}, gap);
    trm::MatchRules doubtful; // every compared print only just agrees
    doubtful.maxSurePrintRate = -1;
    expectAgainstSong({
        {"a copy, every print in doubt", doubtful, kSong, true},
        {"other audio half-way, every print in doubt", doubtful, halfwayReplaced, false},
        {"other audio half-way, prints that agree well", {}, halfwayReplaced, true},
    });
}

TEST(Matcher, ComparesTheHalfWayPrintWhereTheSharedAudioEndsShortOfTheLastComparedOne)
{
    const std::vector<double> places = densePlacesOfSong();
    const std::size_t n = places.size();
    ASSERT_GE(n, 5u);
    // 0.2 s shorter, so the last compared print lies outside the shared
    // audio; other audio from just past the one before it to the end.
    const double shorter = kSongSeconds - 0.2;
    const double from = places[n - 3] + 0.5;
    ASSERT_LT(places[n - 2] + 0.36, shorter);
    ASSERT_GT(places[n - 2], from);
    const Signal endReplaced = [=](double t) { return t >= from ? chords(2, t) : chords(1, t); };
    trm::Matcher m;
    const std::string song = sign(m, "song", {kSongSeconds, kSong});
    EXPECT_EQ(sign(m, "trimmed", {shorter, kSong}), song);
    EXPECT_NE(sign(m, "trimmed, its end replaced", {shorter, endReplaced}), song);
}

TEST(Matcher, LetsOffAFaintHalfWayPrintAtAnEndTooShortToHoldAReplacedStretch)
{
    // As above, the copy is 0.2 s shorter and the half-way print guards its
    // end; but past the compared print before it the song turns faint, and
    // there the copy's words are scrambled, as a low bit rate scrambles a
    // faint ending. Less than 5 s lies past that compared print.
    constexpr float kFaint = 0.003f;
    const std::vector<double> places = densePlacesOfSong();
    const std::size_t n = places.size();
    ASSERT_GE(n, 5u);
    const double shorter = kSongSeconds - 0.2, faintFrom = places[n - 3] + 0.5;
    ASSERT_LT(shorter - places[n - 3], 5);
    auto ending = [=](unsigned recording, float level) -> Signal {
        return [=](double t) { return t < faintFrom ? chords(1, t) : level * chords(recording, t); };
    };
    trm::MatchRules noAllowance;
    noAllowance.maxFaintEdgePrintRate = noAllowance.maxLonePrintRate;
    const RulesCase cases[] = {
        {"faint end scrambled", {}, ending(3, kFaint), true},
        {"faint end scrambled, no allowance", noAllowance, ending(3, kFaint), false},
        {"loud other audio in the copy's end", {}, ending(3, 1), false},
    };
    for (const RulesCase &c : cases) {
        trm::Matcher m(c.rules);
        const std::string song = sign(m, "song", {kSongSeconds, ending(1, kFaint)});
        EXPECT_EQ(sign(m, c.what, {shorter, c.copy}) == song, c.together) << c.what;
    }
}

TEST(Matcher, LetsOffTheFaintLastWordsOfAFadeWhenTheirNeighbourAgrees)
{
    // The song's last 1.5 s are faint (about -60 dBFS), as at the end of a
    // fade; a copy whose last print there is scrambled stands in for a low
    // bit rate, which scrambles faint words most.
    constexpr double kFadeSeconds = 1.5, kFaint = 0.003;
    // Another recording whose words there differ from the song's by about
    // as much (0.48) as a low bit rate's do in a real fade.
    constexpr unsigned kOther = 3;
    auto ending = [](double fade, double replacedFrom, float level) -> Signal {
        return [=](double t) {
            if (t >= kSongSeconds)
                return 0.0f;
            const float gain = t < kSongSeconds - fade ? 1.0f : static_cast<float>(kFaint);
            return t >= replacedFrom ? level * chords(kOther, t) : gain * chords(1, t);
        };
    };
    const Signal song = ending(kFadeSeconds, kSongSeconds, 0);
    const double lastPrint = kSongSeconds - 0.5;
    trm::MatchRules noAllowance;
    noAllowance.maxFaintEdgePrintRate = noAllowance.maxLonePrintRate;
    // Every half-way print counts as one that only just agrees; inside the
    // audio that would forbid a let-off, at a faint end it does not.
    trm::MatchRules neighbourInDoubt;
    neighbourInDoubt.maxSurePrintRate = -1;
    expectAgainst(song, {
                            {"last print scrambled, faint", {}, ending(kFadeSeconds, lastPrint, kFaint), true},
                            {"last print scrambled, faint, its neighbour in doubt", neighbourInDoubt,
                             ending(kFadeSeconds, lastPrint, kFaint), true},
                            {"last print scrambled, faint, no allowance", noAllowance,
                             ending(kFadeSeconds, lastPrint, kFaint), false},
                            {"last print replaced by loud audio", {}, ending(kFadeSeconds, lastPrint, 1), false},
                            {"the faint end and the print before replaced",
                             {},
                             ending(kFadeSeconds, kSongSeconds - 4.5, kFaint),
                             false},
                        });
}

TEST(Matcher, SilenceAndInaudibleHissGroupByLengthButNeverWithSound)
{
    const float quiet = 0.01f; // music 40 dB down: soft, but audible
    struct Case {
        const char *what;
        Track first, second;
        bool together;
    };
    const Case cases[] = {
        {"silence and silence", {10, kSilence}, {10.4, kSilence}, true},
        {"silence and -80 dB hiss", {10, kSilence}, {10, hiss(1e-4f, 1)}, true},
        {"silence of 10 s and of 12 s", {10, kSilence}, {12, kSilence}, false},
        {"quiet music and silence", {10, scaled(quiet, kSong)}, {10, kSilence}, false},
        {"quiet music and -80 dB hiss", {10, scaled(quiet, kSong)}, {10, hiss(1e-4f, 2)}, false},
        {"quiet music and the same music 40 dB softer still",
         {10, scaled(quiet, kSong)},
         {10, scaled(quiet / 100, kSong)},
         false},
        {"different quiet music",
         {10, scaled(quiet, kSong)},
         {10, [=](double t) { return quiet * chords(5, t); }},
         false},
        {"different audible noise", {10, hiss(0.3f, 3)}, {10, hiss(0.3f, 4)}, false},
    };
    for (const Case &c : cases)
        for (bool swap : {false, true}) {
            trm::Matcher m;
            const std::string a = sign(m, "a", swap ? c.second : c.first);
            const std::string b = sign(m, "b", swap ? c.first : c.second);
            EXPECT_EQ(a == b, c.together) << c.what << (swap ? ", swapped" : "");
        }
}

TEST(Matcher, AgreementNearTheNoiseFloorIsNoEvidence)
{
    // Faint music that swells above the audible floor and sinks back every
    // 2.7 s: most prints hold too few words above the noise to say anything,
    // and the few that do may agree by chance.
    const auto faint = [](unsigned seed, double lag) -> Signal {
        return [=](double t) {
            const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * (t + lag) / 2.7);
            return 0.004f * static_cast<float>(std::pow(10.0, -swell)) * chords(seed, t);
        };
    };
    for (unsigned seed = 5; seed <= 8; ++seed)
        for (bool swap : {false, true}) {
            const Track a{10, faint(1, 0)}, b{10, faint(seed, 0.9)};
            trm::Matcher m;
            const std::string first = sign(m, "first", swap ? b : a);
            EXPECT_NE(sign(m, "second", swap ? a : b), first) << "seed " << seed << (swap ? ", swapped" : "");
        }
}

TEST(Matcher, ComparesWithAGroupsFirstMemberOnly)
{
    // b lacks 1 s at the start of a, c lacks 1 s at the start of b: c is
    // within reach of b but 2 s short of a, and must not join a through b.
    trm::Matcher m;
    const std::string a = sign(m, "a", {kSongSeconds, kSong});
    EXPECT_EQ(sign(m, "b", {kSongSeconds - 1, from(1, kSong)}), a);
    EXPECT_NE(sign(m, "c", {kSongSeconds - 2, from(2, kSong)}), a);
    EXPECT_EQ(m.groupCount(), 2u);
}

TEST(Matcher, AGroupWhoseFirstFileIsGoneTakesNoMoreMembers)
{
    trm::Matcher m;
    const std::string a = sign(m, "vanishing", {kSongSeconds, kSong});
    tracks().erase("vanishing");
    const std::string b = sign(m, "copy", {kSongSeconds, kSong});
    EXPECT_EQ(b.size(), 32u);
    EXPECT_NE(b, a);
}

TEST(Matcher, AGroupWhoseFirstFileTurnsOutUntrustworthyTakesNoMembers)
{
    // The first file's prints are read while a copy is compared with them;
    // that they cannot be trusted (the file now decodes to clearly less than
    // it claims) shows only once the last one is read, and what was compared
    // until then must count for nothing. The copy ends where the first file
    // stops decoding, so every print the two share agrees.
    const double seconds = 12;
    const std::vector<double> places = densePlacesOfSong(seconds);
    const std::size_t n = places.size();
    ASSERT_GE(n, 5u);
    const double stops = places[n - 1] - 0.1; // short of the last compared print
    const Signal cut = [=](double t) { return t < stops ? kSong(t) : 0.0f; };
    // Read by two sources at once, trust is judged over both.
    for (const bool exact : {false, true})
        for (const bool decodes : {true, false}) {
            const Track song{seconds, kSong, 11025, -1, exact}, copy{seconds, cut, 11025, -1, exact};
            trm::Matcher m;
            const std::string first = sign(m, "song", song);
            if (!decodes)
                tracks()["song"].decodableSeconds = stops;
            const std::string second = sign(m, "copy", copy);
            EXPECT_EQ(second == first, decodes) << "decodes to its end: " << decodes << ", exact seeks: " << exact;
            // Otherwise the copy opened a group of its own, which the next
            // copy joins.
            EXPECT_EQ(sign(m, "another copy", copy), second)
                << "decodes to its end: " << decodes << ", exact seeks: " << exact;
        }
}

TEST(Matcher, ReadsAGroupsComparedPrintsAgainAfterDroppingThemForOthers)
{
    // Of other lengths, so that neither is ever compared with the other.
    auto song = [](unsigned seed, float gain) -> Track {
        const double seconds = seed == 1 ? kSongSeconds : kSongSeconds / 2;
        return {seconds, [=](double t) { return t < seconds ? gain * chords(seed, t) : 0.0f; }};
    };
    trm::MatchRules keepingOne; // only the prints of the group compared last
    keepingOne.maxKeptDenseBytes = 1;
    for (const trm::MatchRules &rules : {trm::MatchRules{}, keepingOne}) {
        const bool dropping = rules.maxKeptDenseBytes == 1;
        trm::Matcher m(rules);
        const std::string a = sign(m, "a", song(1, 1)), b = sign(m, "b", song(5, 1));
        EXPECT_NE(a, b);
        EXPECT_EQ(sign(m, "a, softer", song(1, 0.5f)), a);
        EXPECT_EQ(sign(m, "b, softer", song(5, 0.5f)), b);
        const int before = opens()["a"];
        EXPECT_EQ(sign(m, "a, louder", song(1, 1.5f)), a) << dropping;
        EXPECT_EQ(opens()["a"] - before, dropping ? 1 : 0) << dropping;
    }
}

TEST(Matcher, GivesTheSameTextsForTheSameSequence)
{
    std::vector<std::pair<std::string, Track>> sequence;
    for (unsigned seed = 10; seed < 16; ++seed) {
        const Signal s = [seed](double t) { return chords(seed, t); };
        sequence.push_back({"r" + std::to_string(seed), {20, s}});
        sequence.push_back({"r" + std::to_string(seed) + "-padded", {21, padded(1, s)}});
    }
    trm::Matcher first, second;
    std::set<std::string> texts;
    std::map<std::string, std::string> textOf;
    for (const auto &[name, track] : sequence) {
        const std::string t = sign(first, name, track);
        EXPECT_EQ(sign(second, name, track), t) << name;
        texts.insert(t);
        textOf[name] = t;
    }
    EXPECT_EQ(texts.size(), 6u);
    // Sources that seek exactly have the reading of each side shared out
    // between threads, which must change nothing.
    trm::Matcher shared;
    for (auto [name, track] : sequence) {
        track.exactSeeks = true;
        const int before = opens()[name];
        EXPECT_EQ(sign(shared, name, track), textOf[name]) << name << ", read by two sources at once";
        if (name.ends_with("-padded")) { // a copy: its side was read by a second source too
            EXPECT_GT(opens()[name] - before, 1) << name;
        }
    }
}

// Analyses of the sequence's tracks, as the pool would hold them.
trm::Format trackFormat()
{
    return {openTrack, [](const char *) { return std::optional<trm::StreamDigest>(); }, 0};
}

TEST(Matcher, ComparisonsMadeAheadAreTheOnesItsCallWouldMake)
{
    // Copies, an edit, a file whose stream fails and silence, in an order
    // where some copies come before their group opens; once with each file
    // that would open a group read ahead as a provisional reference too, and
    // the files after it compared with that, as the pool does for the first
    // few such.
    const Signal song2 = [](double t) { return chords(2, t); };
    Track failing{kSongSeconds, kSong};
    failing.decodableSeconds = kSongSeconds / 2;
    const std::vector<std::pair<std::string, Track>> sequence = {
        {"song", {kSongSeconds, kSong}},       {"song, softer", {kSongSeconds, scaled(0.5f, kSong)}},
        {"other", {kSongSeconds, song2}},      {"song, spliced", {kSongSeconds, spliced(10, 5)}},
        {"song, failing half-way", failing},   {"other, padded", {kSongSeconds + 1, padded(1, song2)}},
        {"silence", {kSongSeconds, kSilence}}, {"song, padded", {kSongSeconds + 2, padded(2, kSong)}},
    };
    const trm::Format format = trackFormat();
    for (const auto &[name, track] : sequence)
        tracks()[name] = track;
    const auto always = [] { return true; };
    // Per file that opened a group: its file's opens after its call.
    const auto run = [&](bool readAhead) {
        trm::Matcher itself, ahead;
        std::vector<std::unique_ptr<trm::Analysis>> held;
        for (const auto &[name, track] : sequence)
            held.push_back(trm::analyse(name.c_str(), format, true));
        std::map<std::string, int> opensSince;
        bool openedFromProvisional = false; // the last group opened
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            const std::string &name = sequence[i].first;
            const std::unique_ptr<trm::Analysis> own = trm::analyse(name.c_str(), format, false);
            const std::string expected = itself.sign(*own, name.c_str());
            // What is held is compared with the groups open now, as the pool
            // does each time one opens: with a group opened from a
            // provisional reference, every file held was compared already.
            std::map<std::string, int> before = opens();
            for (std::size_t j = i; j < held.size(); ++j)
                ahead.workAhead(*held[j], sequence[j].first.c_str(), always);
            if (openedFromProvisional) {
                EXPECT_EQ(opens(), before) << "before " << name << ": nothing compared again";
            }
            // Then with the provisional references of the files held
            // before it.
            std::vector<std::shared_ptr<trm::Reference>> provisional;
            for (std::size_t j = i; readAhead && j < held.size(); ++j) {
                ahead.workAhead(*held[j], sequence[j].first.c_str(), always, provisional);
                ahead.readAhead(*held[j], sequence[j].first.c_str(), always);
                if (held[j]->provisional)
                    provisional.push_back(held[j]->provisional);
            }
            before = opens();
            const std::size_t groups = ahead.groupCount();
            EXPECT_EQ(ahead.sign(*held[i], name.c_str()), expected) << name << ", read ahead: " << readAhead;
            EXPECT_EQ(opens(), before) << name << ": its call read nothing that was read ahead";
            if (ahead.groupCount() > groups) {
                opensSince[name] = -opens()[name];
                openedFromProvisional = held[i]->provisional != nullptr;
            }
        }
        EXPECT_EQ(ahead.groupCount(), itself.groupCount());
        for (auto &[name, count] : opensSince)
            count += opens()[name];
        return opensSince;
    };
    const std::map<std::string, int> lazily = run(false), readAhead = run(true);
    // Later files were compared with these: a group whose first file's
    // prints were read ahead does not read them again.
    for (const char *name : {"song", "other", "song, spliced"}) {
        ASSERT_TRUE(readAhead.contains(name)) << name;
        EXPECT_LT(readAhead.at(name), lazily.at(name)) << name;
    }
}

TEST(Matcher, ComparesNothingAheadForACopyOfAStreamSignedBefore)
{
    // Two files of one stream and one of another, all copies of one song:
    // once the stream is signed, its copy is left to its call, which gives
    // it the stream's text; the other is compared ahead.
    const auto digestOf = [](const char *path) {
        trm::StreamDigest d;
        d.bytes[0] = std::string_view(path).starts_with("stream one") ? 1 : 2;
        return std::optional<trm::StreamDigest>(d);
    };
    const trm::Format format{openTrack, digestOf, 0};
    for (const char *name : {"stream one", "stream one, again", "stream two"})
        tracks()[name] = {kSongSeconds, kSong};
    trm::Matcher m;
    const std::unique_ptr<trm::Analysis> first = trm::analyse("stream one", format, true);
    EXPECT_FALSE(m.streamSigned(first->digest));
    const std::string text = m.sign(*first, "stream one");
    ASSERT_FALSE(text.empty());
    const std::unique_ptr<trm::Analysis> again = trm::analyse("stream one, again", format, true);
    const std::unique_ptr<trm::Analysis> other = trm::analyse("stream two", format, true);
    EXPECT_TRUE(m.streamSigned(again->digest));
    EXPECT_FALSE(m.streamSigned(other->digest));
    for (trm::Analysis *a : {again.get(), other.get()})
        m.workAhead(*a, a == again.get() ? "stream one, again" : "stream two", [] { return true; });
    EXPECT_TRUE(again->outcomes.empty());
    EXPECT_FALSE(other->outcomes.empty());
    EXPECT_EQ(m.sign(*again, "stream one, again"), text);
    EXPECT_EQ(m.sign(*other, "stream two"), text);
}

TEST(Matcher, ReadsTheWordsAroundAFilesAnchorsOnlyOnceAGroupNearItsLengthIsOpen)
{
    // Most files of a collection have no copy, and those words are several
    // times the anchors': read with every outline, they took 40 % of the
    // time of a folder of unique recordings.
    const trm::Format format = trackFormat();
    tracks()["alone"] = {kSongSeconds, kSong};
    tracks()["alone, softer"] = {kSongSeconds, scaled(0.5f, kSong)};
    tracks()["twice as long"] = {2 * kSongSeconds, [](double t) { return chords(2, t); }};
    const auto always = [] { return true; };
    trm::Matcher m;
    const std::unique_ptr<trm::Analysis> first = trm::analyse("alone", format, false);
    const std::unique_ptr<trm::Analysis> longer = trm::analyse("twice as long", format, true);
    const std::string text = m.sign(*first, "alone");
    ASSERT_FALSE(text.empty());
    EXPECT_FALSE(first->search);
    m.workAhead(*longer, "twice as long", always);
    EXPECT_FALSE(longer->search) << "no group near its length";
    EXPECT_TRUE(longer->opensGroup);
    const std::unique_ptr<trm::Analysis> copy = trm::analyse("alone, softer", format, true);
    m.workAhead(*copy, "alone, softer", always);
    EXPECT_TRUE(copy->search);
    EXPECT_FALSE(copy->outcomes.empty());
    EXPECT_EQ(m.sign(*copy, "alone, softer"), text);
    const std::string other = m.sign(*longer, "twice as long");
    EXPECT_FALSE(other.empty());
    EXPECT_NE(other, text);
}

TEST(Matcher, GivesAStreamSeenBeforeItsTextWhateverGroupsOpenedSince)
{
    // In each row a copy joins the first group; a near copy that the first
    // group's file keeps apart opens a second, closer to the copy. Compared
    // again, a byte-identical copy would join the second.
    const Signal noisy = [](double t) { return kSong(t) + hiss(0.01f, 7)(t); };
    struct File {
        std::string name;
        Track track;
        int stream; // files of one stream share a digest
    };
    struct Row {
        const char *what;
        std::vector<File> files;
    };
    const Row rows[] = {
        {"a noisy copy lacking 1 s, and one lacking 2 s",
         {{"song", {kSongSeconds, kSong}, 1},
          {"noisy", {kSongSeconds - 1, from(1, noisy)}, 2},
          {"noisier cut", {kSongSeconds - 2, from(2, noisy)}, 3},
          {"noisy, again", {kSongSeconds - 1, from(1, noisy)}, 2}}},
        {"silence between two lengths",
         {{"10 s", {10, kSilence}, 1},
          {"10.9 s", {10.9, kSilence}, 2},
          {"11.5 s", {11.5, kSilence}, 3},
          {"10.9 s, again", {10.9, kSilence}, 2}}},
    };
    for (const Row &row : rows) {
        std::vector<std::size_t> order(row.files.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        bool partedWithout = false;
        do {
            std::map<int, std::set<std::string>> textsOf;
            trm::Matcher with, without;
            for (const std::size_t i : order) {
                const File &f = row.files[i];
                trm::StreamDigest digest;
                digest.bytes[0] = static_cast<std::uint8_t>(f.stream);
                const bool seen = textsOf.contains(f.stream);
                const std::string text = sign(with, f.name, f.track, digest);
                textsOf[f.stream].insert(text);
                const std::string compared = sign(without, f.name, f.track);
                // The first of a stream is placed as it always was.
                if (!seen) {
                    EXPECT_EQ(text, compared) << row.what << ": " << f.name;
                }
                partedWithout |= compared != text;
            }
            for (const auto &[stream, texts] : textsOf)
                EXPECT_EQ(texts.size(), 1u) << row.what << ": stream " << stream;
        } while (std::next_permutation(order.begin(), order.end()));
        // Otherwise the row shows nothing.
        EXPECT_TRUE(partedWithout) << row.what;
    }
}

TEST(Matcher, NeverHandsOneTextToTwoGroups)
{
    // Silent tracks that differ only in length are the likeliest clash: their
    // prints are all equal.
    trm::Matcher m;
    std::set<std::string> texts;
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(texts.insert(sign(m, "silence", {1 + 1.5 * i, kSilence})).second) << i;
}

} // namespace
