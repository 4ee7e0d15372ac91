// Benchmark driver for libtrm.so: signs a corpus through the library's C
// interface and reports grouping quality, time against peer tools run on the
// same files, and memory.
//
//   driver quality LIB MANIFEST
//   driver time LIB MANIFEST
//   driver orders LIB MANIFEST
//   driver memory LIB MANIFEST
//   driver pairs LIB MANIFEST
//   driver stability LIB MANIFEST
//
// MANIFEST lines: format <TAB> recording <TAB> variant <TAB> seconds <TAB> path.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Declared at global scope because inside the namespace below the name would mean another
// variable. runTool hands it on, so a peer tool gets this process's environment.
extern char **environ;

namespace {

using Entry = int (*)(const char *, char *, int, const char *, int);
using Announce = int (*)(const char *const *, int);
using Clock = std::chrono::steady_clock;

// One manifest line and the outcome of signing it. sign() fills in result, text and ms; until then
// result is -1, which counts as a failure like any other non-zero value.
struct Item {
    std::string format, recording, variant, path;
    double seconds = 0;
    int result = -1;
    std::string text;
    double ms = 0;
};

// The library's entry points as load() found them. Only the format "mp3" selects the MP3 entry;
// every other format string goes to the Ogg one.
struct Library {
    Entry mp3, ogg;
    Announce announce; // null in a library without it
    Entry of(const std::string &format) const { return format == "mp3" ? mp3 : ogg; }
};

// Ends the process with status 2 when the library cannot be opened. RTLD_NOW resolves its symbols
// here and not during a timed call, and the handle is never closed, so the pointers stay valid
// until exit.
Library load(const char *path)
{
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(2);
    }
    return {reinterpret_cast<Entry>(dlsym(h, "MP3_generateTRM")),
            reinterpret_cast<Entry>(dlsym(h, "OggVorbis_generateTRM")),
            reinterpret_cast<Announce>(dlsym(h, "TRM_announceFiles"))};
}

// Keeps the manifest's line order, which is the folder order the modes sign in. The path is the
// rest of the line, so it may hold tabs itself; a line without a path is dropped.
std::vector<Item> readManifest(const char *path)
{
    std::vector<Item> items;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Item it;
        std::getline(s, it.format, '\t');
        std::getline(s, it.recording, '\t');
        std::getline(s, it.variant, '\t');
        std::string seconds;
        std::getline(s, seconds, '\t');
        it.seconds = std::atof(seconds.c_str());
        std::getline(s, it.path);
        if (!it.path.empty())
            items.push_back(it);
    }
    return items;
}

// Times the library call alone: the clock stops before the text is copied. strnlen keeps the copy
// inside the buffer even when no terminator is found in its 40 bytes.
void sign(const Library &lib, Item &it)
{
    char buffer[40];
    const auto t0 = Clock::now();
    it.result = lib.of(it.format)(it.path.c_str(), buffer, 0, "", 0);
    it.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    it.text = it.result == 0 ? std::string(buffer, strnlen(buffer, sizeof buffer)) : "";
}

// Wall time of one run of a peer tool, its output discarded.
double runTool(const std::vector<std::string> &argv)
{
    // posix_spawnp wants a null-terminated array of char pointers. They point into argv's strings,
    // which the caller keeps alive until the tool has ended.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const auto t0 = Clock::now();
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Compared pairs and how many of them agreed. Failures are counted beside the pairs and not among
// them, so a crashed signer does not move the percentage.
struct Tally {
    long pairs = 0, equal = 0;
    long failed = 0; // a file that did not sign, or a signer that crashed
    void add(bool e) { ++pairs, equal += e; }
    std::string text() const
    {
        char b[96];
        // Without pairs the share is 0. Of 1000 pairs, 3 equal ones print as "3/1000 (0.30 %)",
        // none as "0/1000 (0 %)" and 980 as "980/1000 (98 %)".
        const double share = pairs ? 100.0 * equal / pairs : 0.0;
        // A few in thousands must not read as none.
        int n = std::snprintf(b, sizeof b, share > 0 && share < 1 ? "%ld/%ld (%.2f %%)" : "%ld/%ld (%.0f %%)", equal,
                              pairs, share);
        // The suffix starts on the terminator of the first text and gets only the room left: after
        // "2/50 (4 %)", 10 characters, that is 86 of the 96 bytes.
        if (failed && n > 0)
            std::snprintf(b + n, sizeof b - static_cast<std::size_t>(n), "; %ld failed", failed);
        return b;
    }
};

// fpcalc's raw fingerprint of a file, made by the run script beside it.
std::vector<std::uint32_t> fpcalcPrint(const std::string &path)
{
    // Comma-separated decimal numbers, one 32-bit value each. A missing file gives an empty print,
    // which fpcalcSimilarity rates 0 against anything.
    std::ifstream in(path + ".fpcalc");
    std::vector<std::uint32_t> v;
    std::string item;
    while (std::getline(in, item, ','))
        v.push_back(static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
    return v;
}

// The usual way to compare two such prints: the share of equal bits at the
// best offset (up to 10 s), over at least half of the shorter print.
double fpcalcSimilarity(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b)
{
    const long na = static_cast<long>(a.size()), nb = static_cast<long>(b.size());
    double best = 0;
    // Lines up a[i] with b[i + offset]; starting at -offset keeps the second index from going
    // below 0. With 100 values in a and 90 in b, offset -80 starts at i = 80 and compares 20
    // pairs, or 640 bits.
    for (long offset = -80; offset <= 80; ++offset) {
        long bits = 0, errors = 0;
        for (long i = std::max(0L, -offset); i < na && i + offset < nb; ++i) {
            errors += __builtin_popcount(a[i] ^ b[i + offset]);
            bits += 32;
        }
        // 16 bits for each value of the shorter print are half of its 32. In the example above
        // that asks for 1440 bits, so the 640 do not count: so short an overlap could agree by
        // chance. The second test keeps an empty overlap from dividing by zero.
        if (bits >= 16 * std::min(na, nb) && bits)
            best = std::max(best, 1.0 - double(errors) / double(bits));
    }
    return best;
}

// The share of equal bits from which fpcalc's prints count as the same recording. Unrelated random
// bits would already agree in about half the places.
constexpr double kFpcalcThreshold = 0.9;

// A variant to compare with its base. Both names must be spelt as in the manifest's third column,
// or no pair is found.
struct Case {
    const char *label;
    const char *variant, *base; // pairs of one recording, both of the format
    bool group;                 // the goal: grouped, or apart
};

// quality() prints its rows from this table, while pairs() and stability() sort the variants into
// copies and edits by the group flag. A new entry therefore changes what all three modes count.
const Case kCases[] = {
    {"other tags", "retag", "plain", true},
    {"MP3 CBR 128", "cbr128", "plain", true},
    {"MP3 CBR 64", "cbr64", "plain", true},
    {"MP3 CBR 32", "cbr32", "plain", true},
    {"MP3 V9", "v9", "plain", true},
    {"MP3 without LAME tag", "notag", "plain", true},
    {"Ogg q-1", "q-1", "plain", true},
    {"Ogg q0", "q0", "plain", true},
    {"resampled 48 kHz", "r48k", "plain", true},
    {"resampled 22.05 kHz", "r22k", "plain", true},
    {"mono", "mono", "plain", true},
    {"+3 dB, clipping", "clip3db", "plain", true},
    {"-6 dB", "minus6db", "plain", true},
    {"normalised", "normalised", "plain", true},
    {"5 s fade-out", "fadeout5", "plain", true},
    {"transcode chain", "chain", "plain", true},
    {"ffmpeg's encoder", "ffmpeg", "plain", true},
    {"0.3 s silence at start", "padstart0.3", "plain", true},
    {"1 s silence at start", "padstart1", "plain", true},
    {"2.5 s silence at start", "padstart2.5", "plain", true},
    {"0.5 s silence at end", "padend0.5", "plain", true},
    {"2 s silence at end", "padend2", "plain", true},
    {"5 s silence at end", "padend5", "plain", true},
    {"first 0.5 s trimmed", "trimstart0.5", "plain", true},
    {"first 1 s trimmed", "trimstart1", "plain", true},
    {"last 0.5 s trimmed", "trimend0.5", "plain", true},
    {"last 1 s trimmed", "trimend1", "plain", true},
    {"first 5 s replaced", "splicestart", "plain", false},
    {"5 s in the middle replaced", "splicemid", "plain", false},
    {"last 5 s replaced", "spliceend", "plain", false},
    {"20 s in the middle replaced", "splice20", "plain", false},
    {"another recording mixed in at -20 dB", "remix20db", "plain", false},
    {"tempo +2 %", "tempo+2", "plain", false},
    {"tempo -2 %", "tempo-2", "plain", false},
    {"speed +2 %", "speed+2", "plain", false},
    {"20 s track, tempo +2 %", "short20tempo+2", "short20", false},
};

// Matches the start of the id, so numbered or longer names of the three noises count too.
bool isNoise(const std::string &id)
{
    for (const char *p : {"white", "pink", "brown"})
        if (id.rfind(p, 0) == 0)
            return true;
    return false;
}
bool isSilence(const std::string &id) { return id == "silence" || id.rfind("hiss", 0) == 0; }

// Processes run at once: TRM_BENCH_JOBS, or one per core.
unsigned concurrentJobs()
{
    // A value that is not a positive number is ignored. The default is at least two, which also
    // covers hardware_concurrency() returning 0 when it cannot tell; the variable can still ask
    // for one.
    if (const char *v = std::getenv("TRM_BENCH_JOBS"); v && std::atoi(v) > 0)
        return static_cast<unsigned>(std::atoi(v));
    return std::max(2u, std::thread::hardware_concurrency());
}

using ByRecording = std::map<std::string, std::map<std::string, const Item *>>; // recording -> variant

// Takes its own copy of the items because signing writes into them. The maps hold pointers to
// elements of that copy, so it must not change size after the first loop.
int quality(const Library &lib, std::vector<Item> items)
{
    // Everything in one load, in folder order, as one search over a folder
    // holding both formats would sign it.
    std::map<std::string, ByRecording> byFormat;
    long bad = 0, badFailed = 0, valid = 0, failed = 0;
    double badWorstMs = 0;
    // "long" files are left out before they are signed. "bad" files are signed in their place
    // among the others, but only counted and timed: they never reach byFormat, so no comparison
    // sees them.
    for (Item &it : items) {
        if (it.recording == "long")
            continue;
        sign(lib, it);
        if (it.recording == "bad") {
            ++bad;
            badFailed += it.result != 0;
            badWorstMs = std::max(badWorstMs, it.ms);
            continue;
        }
        ++valid;
        failed += it.result != 0;
        byFormat[it.format][it.recording][it.variant] = &it;
    }
    // A print is read when first needed and then kept by path, since the pair loops below come
    // back to the same files many times.
    std::map<std::string, std::vector<std::uint32_t>> prints;
    auto fpcalcSame = [&](const Item *a, const Item *b) {
        for (const Item *i : {a, b})
            if (!prints.count(i->path))
                prints[i->path] = fpcalcPrint(i->path);
        return fpcalcSimilarity(prints[a->path], prints[b->path]) >= kFpcalcThreshold;
    };
    // The result check matters: failed files have an empty text, so two failures would otherwise
    // pass for one group.
    auto same = [](const Item *a, const Item *b) { return a->result == 0 && b->result == 0 && a->text == b->text; };

    std::printf("| case | format | goal | libtrm | fpcalc (similarity >= %.1f) |\n|---|---|---|---|---|\n",
                kFpcalcThreshold);
    auto row = [](const char *label, const std::string &format, bool group, const Tally &ours, const Tally &theirs) {
        std::printf("| %s | %s | %s | %s | %s |\n", label, format.c_str(), group ? ">= 98 %" : "0", ours.text().c_str(),
                    theirs.text().c_str());
    };
    for (const Case &c : kCases)
        for (auto &[format, recs] : byFormat) {
            // A pair needs both variants of one recording in the same format. The counts are
            // tested before the lookups, so the lookups add no null entries, and a case without
            // pairs prints no row.
            Tally ours, theirs;
            for (auto &[id, v] : recs)
                if (v.count(c.variant) && v.count(c.base)) {
                    ours.add(same(v[c.variant], v[c.base]));
                    theirs.add(fpcalcSame(v[c.variant], v[c.base]));
                }
            if (ours.pairs)
                row(c.label, format, c.group, ours, theirs);
        }
    {
        // Pairs the files through the recording's id, so the manifest has to use the same id for a
        // recording in both formats.
        Tally ours, theirs;
        for (auto &[id, v] : byFormat["mp3"])
            if (v.count("plain") && byFormat["ogg"][id].count("plain")) {
                ours.add(same(v["plain"], byFormat["ogg"][id]["plain"]));
                theirs.add(fpcalcSame(v["plain"], byFormat["ogg"][id]["plain"]));
            }
        row("the MP3 and the Ogg of one recording", "both", true, ours, theirs);
    }
    // Pairs of different recordings, within each format.
    struct Apart {
        // The two predicates choose the files for either side by recording id and variant. They
        // are plain function pointers, so the lambdas given below cannot capture anything.
        const char *label;
        bool (*left)(const std::string &id, const std::string &variant);
        bool (*right)(const std::string &id, const std::string &variant);
    };
    const Apart aparts[] = {
        {"different recordings (plain encodes)",
         [](const std::string &id, const std::string &v) { return id[0] == 'r' && v == "plain"; },
         [](const std::string &id, const std::string &v) { return id[0] == 'r' && v == "plain"; }},
        {"different recordings cut to 30 s",
         [](const std::string &id, const std::string &v) { return id[0] == 'r' && v == "same30"; },
         [](const std::string &id, const std::string &v) { return id[0] == 'r' && v == "same30"; }},
        {"different recordings cut to 30 s, 40 or 50 dB down",
         [](const std::string &id, const std::string &v) {
             return id[0] == 'r' && (v == "same30quiet" || v == "same30faint");
         },
         [](const std::string &id, const std::string &v) {
             return id[0] == 'r' && (v == "same30quiet" || v == "same30faint");
         }},
        {"music 40 or 50 dB down against silence or -80 dB hiss (30 s)",
         [](const std::string &id, const std::string &v) {
             return id[0] == 'r' && (v == "same30quiet" || v == "same30faint");
         },
         [](const std::string &id, const std::string &) { return isSilence(id); }},
        {"different noise of equal length (white, pink, brown)",
         [](const std::string &id, const std::string &) { return isNoise(id); },
         [](const std::string &id, const std::string &) { return isNoise(id); }},
    };
    for (const Apart &a : aparts)
        for (auto &[format, recs] : byFormat) {
            // Flattens the format's recordings into one list, so that the predicates can pick
            // files across recordings.
            std::vector<const Item *> all;
            for (auto &[id, v] : recs)
                for (auto &[variant, item] : v)
                    all.push_back(item);
            Tally ours, theirs;
            for (std::size_t i = 0; i < all.size(); ++i)
                for (std::size_t j = 0; j < all.size(); ++j) {
                    // Two files of one recording say nothing about keeping recordings apart, so
                    // they are passed over even if both predicates accept them.
                    const Item *x = all[i], *y = all[j];
                    if (x->recording == y->recording || !a.left(x->recording, x->variant) ||
                        !a.right(y->recording, y->variant))
                        continue;
                    if (a.left == a.right && j <= i)
                        continue; // each unordered pair once
                    ours.add(same(x, y));
                    theirs.add(fpcalcSame(x, y));
                }
            row(a.label, format, false, ours, theirs);
        }
    // Either outcome is accepted here, so there is no goal and no fpcalc figure. Comparing the ids
    // takes each pair of recordings once and never one with itself.
    for (auto &[format, recs] : byFormat) {
        Tally ours;
        for (auto &[id, v] : recs)
            for (auto &[id2, v2] : recs)
                if (isSilence(id) && isSilence(id2) && id < id2)
                    ours.add(same(v["plain"], v2["plain"]));
        std::printf("| silence and hiss below -70 dBFS, 30 s (may share) | %s | any | %s | |\n", format.c_str(),
                    ours.text().c_str());
    }
    std::printf("| valid files signed | both | all | %ld/%ld | |\n", valid - failed, valid);
    std::printf("| corrupt/truncated/empty/foreign | both | fail, no hang | %ld/%ld failed, slowest %.1f ms | |\n",
                badFailed, bad, badWorstMs);
    return 0;
}

// Two files of one recording in a fresh load each, the first of the pair
// being every copy in turn: the groups a folder gets when any copy, not the
// plain encode, comes first. A forked child per pair signs both; the parent
// never signs, so every child starts with no groups.
int pairs(const Library &lib, const std::vector<Item> &items)
{
    // Pointers into the caller's items, which outlive the call. Asking for ids that start with 'r'
    // leaves out the corrupt files, the noises and the silences.
    std::map<std::string, ByRecording> byFormat;
    for (const Item &it : items)
        if (it.recording[0] == 'r' && it.recording != "long")
            byFormat[it.format][it.recording][it.variant] = &it;
    // "plain" is added by hand because it appears in the case table only as a base, never as a
    // variant.
    std::set<std::string> copies{"plain"}, edits;
    for (const Case &c : kCases)
        (c.group ? copies : edits).insert(c.variant);
    // This edit is made from "short20" and not from "plain", so setting it against the copies of
    // the whole track would not test the tempo change.
    edits.erase("short20tempo+2");
    const std::set<std::string> lowRate{"cbr32", "v9", "q-1", "q0", "chain"};
    // Which variants are signed first and which second. The second predicate gets both sets,
    // copies and edits, and looks only at the one its row is about.
    struct Row {
        const char *label;
        bool group;
        bool (*first)(const std::string &variant, const std::set<std::string> &low);
        bool (*second)(const std::string &variant, const std::set<std::string> &copies,
                       const std::set<std::string> &edits);
    };
    const Row rows[] = {
        {"a copy after a low bit-rate copy (MP3 32 kbit/s, V9, Ogg q-1, q0, chains)", true,
         [](const std::string &v, const std::set<std::string> &low) { return low.count(v) > 0; },
         [](const std::string &v, const std::set<std::string> &c, const std::set<std::string> &) {
             return c.count(v) > 0;
         }},
        {"5 or 20 s replaced, tempo or speed 2 %, after any copy", false,
         [](const std::string &, const std::set<std::string> &) { return true; },
         [](const std::string &v, const std::set<std::string> &, const std::set<std::string> &e) {
             return e.count(v) > 0 && v != "remix20db";
         }},
        {"another recording mixed in at -20 dB, after any copy", false,
         [](const std::string &, const std::set<std::string> &) { return true; },
         [](const std::string &v, const std::set<std::string> &, const std::set<std::string> &) {
             return v == "remix20db";
         }},
    };
    // One child's work: a is signed before b. The row and the format say which tally gets the
    // verdict.
    struct Job {
        const Item *a, *b;
        std::size_t row;
        std::string format;
    };
    // Ordered pairs: with the variants plain, cbr32 and v9, the first row gets cbr32 before plain
    // and v9, and v9 before plain and cbr32, four jobs in all. The list must be complete before
    // the first fork, since `running` points into it.
    std::vector<Job> jobs;
    for (std::size_t r = 0; r < std::size(rows); ++r)
        for (auto &[format, recs] : byFormat)
            for (auto &[id, v] : recs)
                for (auto &[va, a] : v)
                    for (auto &[vb, b] : v)
                        if (a != b && copies.count(va) && rows[r].first(va, lowRate) &&
                            rows[r].second(vb, copies, edits))
                            jobs.push_back({a, b, r, format});
    std::map<std::pair<std::size_t, std::string>, Tally> tallies;
    std::map<pid_t, const Job *> running;
    const unsigned width = concurrentJobs();
    // Blocks until some child ends and books its verdict. Status 0 means equal texts and 1
    // different ones; status 2 or death by a signal goes to the failed count. A child that is not
    // in the map is ignored.
    auto reap = [&] {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        const auto it = running.find(pid);
        if (it == running.end())
            return;
        Tally &tally = tallies[{it->second->row, it->second->format}];
        if (WIFEXITED(status) && WEXITSTATUS(status) <= 1)
            tally.add(WEXITSTATUS(status) == 0);
        else
            ++tally.failed;
        running.erase(it);
    };
    for (const Job &job : jobs) {
        // Waits for a free place before forking, so that no more than `width` signers run at once.
        while (running.size() >= width)
            reap();
        const pid_t pid = fork();
        if (pid == 0) {
            // Copies, because sign() writes its outcome into the item and the job's items are
            // const.
            Item a = *job.a, b = *job.b;
            sign(lib, a);
            sign(lib, b);
            // The exit status is the child's whole answer and must keep the meaning reap gives it:
            // 2 for a file that did not sign, 0 for equal texts, 1 for different ones. _exit also
            // skips flushing output buffers inherited from the parent, which would print their
            // text twice.
            _exit(a.result != 0 || b.result != 0 ? 2 : a.text == b.text ? 0 : 1);
        }
        if (pid > 0)
            running[pid] = &job;
    }
    // The loop above ends with up to `width` children still at work; the table needs their
    // verdicts too.
    while (!running.empty())
        reap();
    std::printf("| pairs, each in a fresh load | format | goal | libtrm |\n|---|---|---|---|\n");
    // Unlike in quality(), a row without any pair is still printed, as "0/0 (0 %)".
    for (std::size_t r = 0; r < std::size(rows); ++r)
        for (auto &[format, recs] : byFormat)
            std::printf("| %s | %s | %s | %s |\n", rows[r].label, format.c_str(), rows[r].group ? ">= 98 %" : "0",
                        tallies[{r, format}].text().c_str());
    return 0;
}

// Each file's group as the set of files sharing its text.
std::vector<std::vector<std::size_t>> partition(const std::vector<Item> &items)
{
    // Failed files belong to no group. The index only grows, so each group's members come out in
    // ascending order: texts A, B, A give {0, 2} and {1}.
    std::map<std::string, std::vector<std::size_t>> byText;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].result == 0)
            byText[items[i].text].push_back(i);
    std::vector<std::vector<std::size_t>> groups;
    for (auto &[text, members] : byText)
        groups.push_back(members);
    // The map is ordered by text, and texts may differ from load to load. Ordering by members
    // instead makes the result depend only on who is grouped with whom.
    std::sort(groups.begin(), groups.end());
    return groups;
}

// Signs the items in the given order in a fresh process (a fresh load of the
// library); collect() returns them with their texts, in their original order.
class ChildRun {
public:
    // `announce`: the host tells the library every path first, in the order
    // it will sign them, as the program's count pass does.
    ChildRun(const char *libPath, const std::vector<Item> &items, const std::vector<std::size_t> &order,
             bool announce = false)
        : items_(items)
    {
        // The file is made before the fork so that both sides have it: the child writes through
        // the inherited descriptor, the parent reads it later by name.
        fd_ = mkstemp(name_);
        if (fd_ < 0)
            std::exit(2);
        // main has opened the library as well, but the modes that use this class call nothing in
        // it before forking. That is why a child starts without groups from any other run.
        pid_ = fork();
        if (pid_ == 0) {
            const Library lib = load(libPath);
            if (announce && lib.announce) {
                // The pointers refer to strings in `items`, which stay in place during the call.
                // The order must be that of the signing loop below.
                std::vector<const char *> paths;
                for (const std::size_t i : order)
                    paths.push_back(items[i].path.c_str());
                lib.announce(paths.data(), static_cast<int>(paths.size()));
            }
            // The lines are gathered in memory and written once at the end, so the writing falls
            // outside the timed calls. A child that crashes leaves the file empty. The order of
            // the fields, index, result, text and time, is the one collect() reads.
            std::string out;
            std::vector<Item> copy = items;
            for (const std::size_t i : order) {
                sign(lib, copy[i]);
                out += std::to_string(i) + '\t' + std::to_string(copy[i].result) + '\t' + copy[i].text + '\t' +
                       std::to_string(copy[i].ms) + '\n';
            }
            // _exit leaves the parent's buffered output alone; a table header printed before the
            // fork would otherwise appear once more for each child.
            _exit(write(fd_, out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1);
        }
    }

    // To be called once per run, since it waits for the child and deletes the file. The lines
    // arrive in signing order and the index puts each back in its original place. An item without
    // a line keeps the values it was constructed with, so after a crash every file still counts as
    // not signed.
    std::vector<Item> collect()
    {
        waitpid(pid_, nullptr, 0);
        close(fd_);
        std::vector<Item> result = items_;
        std::ifstream in(name_);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string index, res, text, ms;
            std::getline(s, index, '\t');
            std::getline(s, res, '\t');
            std::getline(s, text, '\t');
            std::getline(s, ms);
            Item &it = result[std::stoul(index)];
            it.result = std::stoi(res);
            it.text = text;
            it.ms = std::atof(ms.c_str());
        }
        std::remove(name_);
        return result;
    }

private:
    // The run's own copy, so that collect() does not depend on the caller's list still being
    // there.
    std::vector<Item> items_;
    char name_[32] = "/tmp/trm-bench-XXXXXX";
    int fd_ = -1;
    pid_t pid_ = -1;
};

// Returns only when the child has finished, so work that the caller does next does not compete
// with it for the processor.
std::vector<Item> signInChild(const char *libPath, const std::vector<Item> &items,
                              const std::vector<std::size_t> &order)
{
    return ChildRun(libPath, items, order).collect();
}

int orders(const char *libPath, std::vector<Item> items)
{
    std::vector<Item> chosen;
    for (const Item &it : items)
        if (it.recording != "bad" && it.recording != "long")
            chosen.push_back(it);
    // Orders are lists of indices into `chosen`, which itself never moves. Results from different
    // orders can therefore be compared file by file.
    std::vector<std::size_t> order(chosen.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // All six runs at once, each in its own process.
    std::vector<std::unique_ptr<ChildRun>> runs;
    runs.push_back(std::make_unique<ChildRun>(libPath, chosen, order));
    for (unsigned seed = 1; seed <= 5; ++seed) {
        // Each shuffle starts from the order before it, so the order of seed 3 also depends on
        // seeds 1 and 2. stability() filters and shuffles in the same way and so arrives at the
        // same orders.
        std::mt19937 rng(seed);
        std::shuffle(order.begin(), order.end(), rng);
        runs.push_back(std::make_unique<ChildRun>(libPath, chosen, order));
    }
    // Waiting for the first run holds up none of the others, which have all been started already.
    const std::vector<Item> first = runs[0]->collect();
    const auto reference = partition(first);
    // Each file's fellow members, to count the files an order moves.
    const auto fellows = [](const std::vector<std::vector<std::size_t>> &groups, std::size_t n) {
        // Points each file at its group. The pointers lead into `groups`, which must outlive the
        // result; a file that failed keeps a null.
        std::vector<const std::vector<std::size_t> *> of(n, nullptr);
        for (const auto &g : groups)
            for (const std::size_t i : g)
                of[i] = &g;
        return of;
    };
    const auto before = fellows(reference, chosen.size());
    std::printf("| order | groups | files in another group than in folder order | their cases |\n|---|---|---|---|\n"
                "| folder order | %zu | - | |\n",
                reference.size());
    int differing = 0;
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const auto groups = partition(runs[seed]->collect());
        const auto after = fellows(groups, chosen.size());
        std::map<std::string, int> moved;
        int count = 0;
        // A file counts when it signed in only one of the two orders or when its group has other
        // members. If {0, 1, 2} becomes {0, 1} and {2}, all three files count, because each has
        // lost a group-mate.
        for (std::size_t i = 0; i < chosen.size(); ++i)
            if ((before[i] == nullptr) != (after[i] == nullptr) || (before[i] && *before[i] != *after[i])) {
                ++count;
                ++moved[chosen[i].variant];
            }
        std::string cases;
        for (const auto &[variant, n] : moved)
            cases += (cases.empty() ? "" : ", ") + variant + " " + std::to_string(n);
        differing += count > 0;
        std::printf("| shuffled (seed %u) | %zu | %d of %zu | %s |\n", seed, groups.size(), count, chosen.size(),
                    cases.c_str());
    }
    // main passes this on as the exit status, so 1 tells a script that some order changed the
    // groups.
    return differing ? 1 : 0;
}

// The file that opened the group whose text is `text`: the first called, or
// with every path announced, the first decided: the largest (ties by path).
const Item *openerOf(const std::vector<Item> &r, const std::vector<std::size_t> &order, const std::string &text,
                     bool announced)
{
    // Stays null if no file has the text. In the announced case, files of 5, 8 and 8 MB named c, b
    // and a give a: the size decides first, then the smaller path.
    const Item *opener = nullptr;
    std::uintmax_t openerSize = 0;
    for (const std::size_t i : order) {
        if (r[i].text != text)
            continue;
        // Without an announcement the walk follows the signing order, so the first match is the
        // file that was called first.
        if (!announced)
            return &r[i];
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(r[i].path, error);
        if (!opener || size > openerSize || (size == openerSize && r[i].path < opener->path))
            opener = &r[i], openerSize = size;
    }
    return opener;
}

// The groups of the corpus in folder order and five shuffled orders, each in
// a fresh load that is told every path first: how many copies land in their
// recording's group in the worst order, per copy family too, how many files
// have other group-mates in one order than in another, and which edits land
// in their recording's group. A recording's group is the text most of its
// copies (both formats) share in that order.
int stability(const char *libPath, const std::vector<Item> &items)
{
    std::vector<Item> chosen;
    for (const Item &it : items)
        if (it.recording != "bad" && it.recording != "long")
            chosen.push_back(it);
    const std::size_t n = chosen.size();
    // Sorted by the goal in the case table. "plain" is added by hand because the table has it only
    // as a base.
    std::set<std::string> copies{"plain"}, apart;
    for (const Case &c : kCases)
        (c.group ? copies : apart).insert(c.variant);
    // Remixes at -20 dB have a column of their own and must not be counted among the edits as
    // well.
    apart.erase("remix20db");
    // Setting TRM_BENCH_SILENT to any value, even an empty one, turns the announcement off.
    const bool announce = !std::getenv("TRM_BENCH_SILENT");
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::vector<std::vector<std::size_t>> orders{order};
    for (unsigned seed = 1; seed <= 5; ++seed) {
        std::mt19937 rng(seed);
        std::shuffle(order.begin(), order.end(), rng);
        orders.push_back(order);
    }
    // At most concurrentJobs() loads at once, each in its own process.
    std::vector<std::vector<Item>> results(orders.size());
    {
        std::vector<std::unique_ptr<ChildRun>> runs(orders.size());
        std::size_t started = 0;
        // A sliding window over the orders. With four jobs allowed, runs 0 to 3 start first, and
        // run 4 starts only after run 0 has been collected. Results are taken in the order of the
        // list, whichever child ends first.
        for (std::size_t done = 0; done < orders.size(); ++done) {
            for (; started < orders.size() && started < done + concurrentJobs(); ++started)
                runs[started] = std::make_unique<ChildRun>(libPath, chosen, orders[started], announce);
            results[done] = runs[done]->collect();
            runs[done].reset();
        }
    }
    // Each file's group-mates per order, as a sorted list of indices.
    std::vector<std::vector<std::vector<std::size_t>>> mates(orders.size(), std::vector<std::vector<std::size_t>>(n));
    for (std::size_t k = 0; k < orders.size(); ++k)
        for (const auto &g : partition(results[k]))
            for (const std::size_t i : g)
                mates[k][i] = g;
    long moving = 0;
    std::map<std::string, int> movingByVariant;
    // Comparing with order 0 is enough: if any two orders differ for a file, at least one of them
    // differs from order 0. The break counts the file once, however many orders move it.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 1; k < orders.size(); ++k)
            if (mates[k][i] != mates[0][i]) {
                ++moving;
                ++movingByVariant[chosen[i].variant];
                break;
            }

    // The totals for one order. Each field ending in In counts those files of its neighbour that
    // landed in their recording's group.
    struct Counts {
        long copies = 0, copiesIn = 0, remix20 = 0, remix20In = 0, remix30 = 0, remix30In = 0, apart = 0, apartIn = 0,
             failed = 0;
        std::map<std::string, std::pair<long, long>> family; // variant -> in, of
        std::map<std::string, long> apartCases;
        // Remixes at -20 dB inside: recording, format, and the file whose
        // call opened the group.
        std::vector<std::string> remix20Openers;
    };
    std::vector<Counts> counts(orders.size());
    for (std::size_t k = 0; k < orders.size(); ++k) {
        const std::vector<Item> &r = results[k];
        // Each copy that signed votes for its text. Both formats vote together, so an MP3 and an
        // Ogg of one recording are expected to share a group.
        std::map<std::string, std::map<std::string, long>> votes;           // recording -> text -> copies
        std::map<std::pair<std::string, std::string>, std::string> short20; // recording, format -> text
        for (const Item &it : r) {
            if (it.result != 0)
                continue;
            if (copies.count(it.variant))
                ++votes[it.recording][it.text];
            // "short20" is neither a copy nor an edit, so no column counts it. Its text is kept
            // per format only as the home of the version with a changed tempo.
            if (it.variant == "short20")
                short20[{it.recording, it.format}] = it.text;
        }
        std::map<std::string, std::string> groupOf;
        // The text with most votes wins, and on a tie the smallest text does: with A and B at
        // three votes each, the comparison ranks A higher. This keeps the choice the same from run
        // to run for the same texts.
        for (const auto &[rec, texts] : votes)
            groupOf[rec] = std::max_element(texts.begin(), texts.end(), [](const auto &a, const auto &b) {
                               return a.second != b.second ? a.second < b.second : a.first > b.first;
                           })->first;
        Counts &c = counts[k];
        for (const Item &it : r) {
            // Counted before the filter below, so the failed column also covers silence, noise and
            // recordings of which no copy signed.
            c.failed += it.result != 0;
            if (it.recording[0] != 'r' || !groupOf.count(it.recording))
                continue;
            // An edit of the 20 s cut is judged by the group of that cut, every other file by the
            // group of its recording.
            const std::string &home =
                it.variant == "short20tempo+2" ? short20[{it.recording, it.format}] : groupOf[it.recording];
            const bool in = it.result == 0 && it.text == home;
            if (copies.count(it.variant)) {
                ++c.copies, c.copiesIn += in;
                // The same copies once more, split by variant, for the line per family at the end
                // of the report.
                auto &f = c.family[it.variant];
                f.first += in, ++f.second;
            } else if (it.variant == "remix20db") {
                ++c.remix20, c.remix20In += in;
                if (in) {
                    // Never null here: the remix itself carries the text, so openerOf finds at
                    // least that file.
                    const Item *opener = openerOf(r, orders[k], home, announce);
                    c.remix20Openers.push_back(it.recording + " " + it.format + " (opened by " + opener->format + " " +
                                               opener->variant + ")");
                }
            } else if (it.variant == "remix30db") {
                ++c.remix30, c.remix30In += in;
            } else if (apart.count(it.variant)) {
                // Variants that are neither copies, remixes nor edits, such as the 30 s cuts,
                // match no branch and are left out of the columns.
                ++c.apart, c.apartIn += in;
                if (in)
                    ++c.apartCases[it.variant];
            }
        }
    }
    // Gives 0 for an empty column instead of dividing by zero.
    auto share = [](long a, long b) { return b ? 100.0 * a / b : 0.0; };
    std::printf("Every path announced first: %s\n\n", announce ? "yes" : "no");
    std::printf("| order | copies in their recording's group | remix -20 dB inside | remix -30 dB inside | "
                "kept apart, inside | failed |\n|---|---|---|---|---|---|\n");
    for (std::size_t k = 0; k < orders.size(); ++k) {
        const Counts &c = counts[k];
        std::string cases;
        for (const auto &[v, m] : c.apartCases)
            cases += " " + v + " " + std::to_string(m);
        std::printf("| %s | %ld/%ld (%.1f %%) | %ld/%ld (%.1f %%) | %ld/%ld (%.1f %%) | %ld/%ld%s | %ld |\n",
                    k == 0 ? "folder order" : ("shuffled (seed " + std::to_string(k) + ")").c_str(), c.copiesIn,
                    c.copies, share(c.copiesIn, c.copies), c.remix20In, c.remix20, share(c.remix20In, c.remix20),
                    c.remix30In, c.remix30, share(c.remix30In, c.remix30), c.apartIn, c.apart, cases.c_str(), c.failed);
    }
    // Finds the worst order for one column. For copies the lowest count is the worst; for remixes
    // and edits, which ought to stay outside, it is the highest. Each column is searched alone, so
    // the figures of the "worst" row may come from different orders.
    const auto worst = [&](auto field, bool low) {
        long best = field(counts[0]);
        for (const Counts &c : counts)
            best = low ? std::min(best, field(c)) : std::max(best, field(c));
        return best;
    };
    const long copiesWorst = worst([](const Counts &c) { return c.copiesIn; }, true);
    const long remix20Worst = worst([](const Counts &c) { return c.remix20In; }, false);
    const long remix30Worst = worst([](const Counts &c) { return c.remix30In; }, false);
    const long apartWorst = worst([](const Counts &c) { return c.apartIn; }, false);
    std::printf("| worst | %ld/%ld (%.1f %%) | %ld/%ld (%.1f %%) | %ld/%ld (%.1f %%) | %ld/%ld | |\n\n", copiesWorst,
                counts[0].copies, share(copiesWorst, counts[0].copies), remix20Worst, counts[0].remix20,
                share(remix20Worst, counts[0].remix20), remix30Worst, counts[0].remix30,
                share(remix30Worst, counts[0].remix30), apartWorst, counts[0].apart);
    // Who judged a remix: whether a better first file would have kept it out.
    std::printf("Remixes at -20 dB inside their recording's group, with the file that opened it:\n\n");
    for (std::size_t k = 0; k < orders.size(); ++k) {
        std::string list;
        for (const std::string &o : counts[k].remix20Openers)
            list += (list.empty() ? "" : ", ") + o;
        std::printf("- %s: %s\n", k == 0 ? "folder order" : ("seed " + std::to_string(k)).c_str(),
                    list.empty() ? "none" : list.c_str());
    }
    std::printf("\n");
    std::printf("Copies in their recording's group, worst order, per family:");
    for (const auto &[variant, f] : counts[0].family) {
        // Starts from folder order and takes the smallest count of any order, so each family shows
        // its own worst case.
        long in = f.first;
        for (const Counts &c : counts)
            in = std::min(in, c.family.at(variant).first);
        std::printf(" %s %ld/%ld%s", variant.c_str(), in, f.second, variant == "v9" ? " (V9)" : "");
    }
    std::string cases;
    for (const auto &[v, m] : movingByVariant)
        cases += (cases.empty() ? "" : ", ") + v + " " + std::to_string(m);
    std::printf("\n\nFiles whose group-mates differ between orders: %ld of %zu (%.2f %%)%s%s\n", moving, n,
                share(moving, static_cast<long>(n)), cases.empty() ? "" : ": ", cases.c_str());
    return 0;
}

int timing(const char *libPath, std::vector<Item> items)
{
    // Folders of one format: one copy of each recording, or several; every
    // tool reads the same files, already in the page cache.
    struct Folder {
        // The variants each recording contributes to the folder. Every name listed has to be in
        // the manifest for that format, or the folder simply holds fewer files.
        const char *name, *format;
        std::vector<std::string> variants;
    };
    const Folder folders[] = {
        {"unique recordings", "mp3", {"plain"}},
        {"unique recordings", "ogg", {"plain"}},
        {"5 copies of each recording", "mp3", {"plain", "cbr128", "retag", "padstart1", "trimend0.5"}},
        {"5 copies of each recording", "ogg", {"plain", "q0", "retag", "padstart1", "trimend0.5"}},
    };
    std::printf("| folder | format | files | libtrm | fpcalc | ratio | slowest file against fpcalc |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const Folder &f : folders) {
        std::vector<Item> chosen;
        for (const Item &it : items)
            if (it.format == f.format && it.recording[0] == 'r' && it.recording != "long" &&
                std::find(f.variants.begin(), f.variants.end(), it.variant) != f.variants.end())
                chosen.push_back(it);
        // Manifest order, unshuffled: only the time is of interest here.
        std::vector<std::size_t> order(chosen.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // The better of two runs for each side, file by file.
        std::vector<double> ours(chosen.size(), 1e18), theirs(chosen.size(), 1e18);
        for (int run = 0; run < 2; ++run) {
            // Our side signs the whole folder in one load, and the child has ended before the
            // first peer tool starts. Our time covers only the library calls, while fpcalc's
            // includes starting and ending a process for each file.
            const std::vector<Item> signedItems = signInChild(libPath, chosen, order);
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                ours[i] = std::min(ours[i], signedItems[i].ms);
                theirs[i] = std::min(theirs[i], runTool({"fpcalc", chosen[i].path}));
            }
        }
        double o = 0, t = 0, worst = 0;
        std::string worstName;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            o += ours[i];
            t += theirs[i];
            // The worst ratio of a single file may lie well above the ratio of the sums. With ours
            // at 30 and 10 ms and fpcalc at 100 and 20 ms, the folder gives 40 / 120 = 0.333, but
            // the second file alone 0.50.
            if (ours[i] / theirs[i] > worst) {
                worst = ours[i] / theirs[i];
                worstName = chosen[i].path.substr(chosen[i].path.rfind('/') + 1);
            }
        }
        std::printf("| %s | %s | %zu | %.0f ms | %.0f ms | %.3f | %.2f (%s) |\n", f.name, f.format, chosen.size(), o, t,
                    o / t, worst, worstName.c_str());
    }
    return 0;
}

// The key includes its colon, as in "VmHWM:", and the number after it is in KiB. Gives -1 when no
// line starts with the key.
long readStatus(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key) + 1);
    return -1;
}

// Opened at its end, the stream's position is the size in bytes; a file that cannot be opened
// gives -1.
long fileSize(const std::string &path) { return std::ifstream(path, std::ios::ate | std::ios::binary).tellg(); }

int memory(const Library &lib, std::vector<Item> items)
{
    // Retained: heap in use after signing every valid file, per file and per
    // group.
    std::vector<Item *> valid;
    for (Item &it : items)
        if (it.recording != "bad" && it.recording != "long")
            valid.push_back(&it);
    // Warm-up: one call per format sets up the decoders' one-time state.
    for (const char *format : {"mp3", "ogg"})
        for (Item *it : valid)
            if (it->format == format) {
                // Signs a copy, which is thrown away, so the warm-up leaves no result in the list.
                // The break ends the inner loop only, so the other format still gets its call.
                Item warm = *it;
                sign(lib, warm);
                break;
            }
    // The measured loop allocates nothing of its own: the texts go to
    // buffers made beforehand.
    std::vector<std::array<char, 40>> texts(valid.size());
    std::vector<int> results(valid.size());
    // Read after the warm-up and after the buffers are made, so neither counts as memory the
    // library retained.
    const std::size_t before = mallinfo2().uordblks;
    for (std::size_t i = 0; i < valid.size(); ++i)
        results[i] = lib.of(valid[i]->format)(valid[i]->path.c_str(), texts[i].data(), 0, "", 0);
    const std::size_t after = mallinfo2().uordblks;
    // Built only after the second reading, so the map's own nodes stay out of the figure. Equal
    // texts fall on one key, which makes its size the number of groups.
    std::map<std::string, int> groups;
    for (std::size_t i = 0; i < valid.size(); ++i)
        if (results[i] == 0)
            groups[texts[i].data()]++;
    // Both figures divide the same growth. If 400,000 bytes were kept for 1000 files in 200
    // groups, that is 400 per file and 2000 per group.
    std::printf("retained heap: %.0f bytes per signed file (%zu files), %.0f bytes per group (%zu groups)\n\n",
                double(after - before) / valid.size(), valid.size(), double(after - before) / groups.size(),
                groups.size());

    // Peak: growth of the resident set during one call, each call in a fresh
    // process; the shortest regular track against the long one, per format.
    std::vector<Item *> chosen;
    for (const char *format : {"mp3", "ogg"}) {
        // Either may stay null when the manifest has no such file for the format; the loop after
        // the search then leaves it out.
        Item *small = nullptr, *big = nullptr;
        for (Item &it : items) {
            if (it.format != format || it.recording == "bad")
                continue;
            if (it.recording == "long")
                big = &it;
            else if (it.variant == "plain" && it.recording[0] == 'r')
                if (!small || it.seconds < small->seconds)
                    small = &it;
        }
        for (Item *it : {small, big})
            if (it)
                chosen.push_back(it);
    }
    // The second call signs the same file again: a copy of the group the
    // first opened, so it reads both files' compared prints, the heaviest
    // call there is.
    std::printf("| file | length | size | peak RSS growth of one call | of a second call, compared with the first |\n"
                "|---|---|---|---|---|\n");
    for (Item *it : chosen) {
        // Carries the two figures from the child back to the parent, whose own memory the child
        // cannot write to.
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            long deltas[2];
            for (long &delta : deltas) {
                std::ofstream("/proc/self/clear_refs") << "5"; // peak := current
                // The base is read right after the reset and again for the second call, so each
                // delta is the growth of that call alone and not the sum of both.
                const long base = readStatus("VmHWM:");
                sign(lib, *it);
                delta = readStatus("VmHWM:") - base;
            }
            _exit(write(fds[1], deltas, sizeof deltas) == sizeof deltas ? 0 : 1);
        }
        // The parent's copy of the write end has to be closed before reading. Otherwise a child
        // that dies without writing would leave the read waiting for ever instead of seeing the
        // end of the pipe.
        close(fds[1]);
        long deltas[2] = {-1, -1};
        // Anything short of both figures means the child failed, and the row then shows -1 twice.
        if (read(fds[0], deltas, sizeof deltas) != sizeof deltas)
            deltas[0] = deltas[1] = -1;
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        std::printf("| %s | %.0f s | %.1f MB | %ld KiB | %ld KiB |\n", it->path.substr(it->path.rfind('/') + 1).c_str(),
                    it->seconds, fileSize(it->path) / 1e6, deltas[0], deltas[1]);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s quality|time|orders|memory|pairs|stability LIB MANIFEST\n", argv[0]);
        return 2;
    }
    // Loaded for every mode, though only quality, memory and pairs sign through this handle. The
    // other modes get the path, because each of their children calls load() itself.
    const Library lib = load(argv[2]);
    // Never written to: quality() and memory() work on copies of their own, pairs() and the child
    // runs on copies in the child.
    const std::vector<Item> items = readManifest(argv[3]);
    const std::string mode = argv[1];
    if (mode == "quality")
        return quality(lib, items);
    if (mode == "time")
        return timing(argv[2], items);
    if (mode == "orders")
        return orders(argv[2], items);
    if (mode == "memory")
        return memory(lib, items);
    if (mode == "pairs")
        return pairs(lib, items);
    if (mode == "stability")
        return stability(argv[2], items);
    // An unknown mode ends with the same status as a wrong number of arguments.
    return 2;
}
