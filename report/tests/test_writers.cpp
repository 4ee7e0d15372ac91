// The two formats of a report: what a script reads from each, and a stream
// that cannot take the report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/Writers.h"

namespace {

using report::Report;

// What a writer puts on a stream.
template <typename Writer>
std::string Written(Writer write, const Report& report)
{
    char* buffer = nullptr;
    size_t size = 0;
    // The stream writes to heap memory that grows as needed. The buffer and size are dependable
    // only after a flush or close, so the text is copied after fclose, and the memory is then the
    // caller's to free.
    std::FILE* stream = open_memstream(&buffer, &size);
    // An ASSERT cannot be used here, as it returns without a value.
    EXPECT_TRUE(write(report, stream));
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Covers a missing size, a size of zero, a group without duplicates and a reason holding a tab.
// The six files are two originals, two duplicates and two failures; the count is set by hand
// because the writers print it as given.
Report Sample()
{
    Report report;
    report.folder = "/music";
    report.pattern = "*.mp3";
    report.filesMatched = 6;
    report.groups = {
        {"sigA", {"Album/b.mp3", 5'000'000}, {{"Album/a.mp3", 3'000'000}, {"c.mp3", std::nullopt}}},
        {"sigB", {"solo.mp3", 0}, {}},
    };
    report.failures
        = {{"broken.mp3", 12, "it failed"}, {"gone", std::nullopt, "The folder could not be read: a\treason"}};
    return report;
}

// The zero size of solo.mp3 is printed as 0, while the missing size of c.mp3 leaves two tabs side
// by side.
TEST(TsvReport, OneLinePerFileGroupsInOrderThenFailures)
{
    EXPECT_EQ(Written(report::WriteTsv, Sample()),
        "kind\tgroup\tsize\tsignature\tpath\n"
        "original\t1\t5000000\tsigA\tAlbum/b.mp3\n"
        "duplicate\t1\t3000000\tsigA\tAlbum/a.mp3\n"
        "duplicate\t1\t\tsigA\tc.mp3\n"
        "original\t2\t0\tsigB\tsolo.mp3\n"
        "failure\t\t12\tit failed\tbroken.mp3\n"
        "failure\t\t\tThe folder could not be read: a\\treason\tgone\n");
}

TEST(TsvReport, EscapedFieldsKeepFiveFieldsPerLine)
{
    Report report;
    report.groups = {{"s\tig", {"tab\there.mp3", 1}, {{"new\nline.mp3", 1}, {"back\\slash.mp3", 1}}}};
    // No reason is given, so the signature column stays empty. The byte E9 is not valid UTF-8
    // here, yet TSV must pass it through unchanged.
    report.failures = {{"caf\xE9.mp3", 2}};
    EXPECT_EQ(Written(report::WriteTsv, report),
        "kind\tgroup\tsize\tsignature\tpath\n"
        "original\t1\t1\ts\\tig\ttab\\there.mp3\n"
        "duplicate\t1\t1\ts\\tig\tnew\\nline.mp3\n"
        "duplicate\t1\t1\ts\\tig\tback\\\\slash.mp3\n"
        "failure\t\t2\t\tcaf\xE9.mp3\n");
}

TEST(TsvReport, NothingFoundIsTheHeaderAlone)
{
    // The header is written even for an empty report, so a reader can rely on the first line.
    EXPECT_EQ(Written(report::WriteTsv, Report {}), "kind\tgroup\tsize\tsignature\tpath\n");
}

TEST(JsonReport, GroupsFailuresAndSummary)
{
    Report report = Sample();
    // The default is true, which the empty report below shows, so the two tests cover both values.
    report.recurse = false;
    EXPECT_EQ(Written(report::WriteJson, report),
        "{\n"
        "  \"folder\": \"/music\",\n"
        "  \"pattern\": \"*.mp3\",\n"
        "  \"recurse\": false,\n"
        "  \"groups\": [\n"
        "    {\"signature\": \"sigA\", \"original\": {\"path\": \"Album/b.mp3\", \"size\": 5000000}, "
        "\"duplicates\": [{\"path\": \"Album/a.mp3\", \"size\": 3000000}, {\"path\": \"c.mp3\", \"size\": null}]},\n"
        "    {\"signature\": \"sigB\", \"original\": {\"path\": \"solo.mp3\", \"size\": 0}, \"duplicates\": []}\n"
        "  ],\n"
        "  \"failures\": [\n"
        "    {\"path\": \"broken.mp3\", \"size\": 12, \"reason\": \"it failed\"},\n"
        "    {\"path\": \"gone\", \"size\": null, \"reason\": \"The folder could not be read: a\\treason\"}\n"
        "  ],\n"
        "  \"summary\": {\"files\": 6, \"groups\": 2, \"duplicates\": 2, \"failures\": 2}\n"
        "}\n");
}

// Both arrays must close as [] on their own line, without the line breaks that entries bring.
TEST(JsonReport, EmptyArraysWhenNothingWasFound)
{
    Report report;
    report.folder = "x";
    report.pattern = "*.ogg";
    EXPECT_EQ(Written(report::WriteJson, report),
        "{\n"
        "  \"folder\": \"x\",\n"
        "  \"pattern\": \"*.ogg\",\n"
        "  \"recurse\": true,\n"
        "  \"groups\": [],\n"
        "  \"failures\": [],\n"
        "  \"summary\": {\"files\": 0, \"groups\": 0, \"duplicates\": 0, \"failures\": 0}\n"
        "}\n");
}

TEST(JsonReport, BytesThatAreNotUtf8GetTheirExactValueBeside)
{
    Report report;
    report.folder = "M\xFCsik";
    // The original's name has a lone E9 and gets a hex member; the duplicate spells the same
    // letter as C3 A9, which is valid, and gets none.
    report.groups = {{"\xFF", {"caf\xE9.mp3", 1}, {{"caf\xC3\xA9.mp3", 1}}}};
    const std::string json = Written(report::WriteJson, report);
    // Only fragments are searched for, so the whole text is printed on failure to show what was
    // written instead. The hex holds the input's own bytes, FC included, not those of the
    // replacement character.
    EXPECT_NE(json.find("\"folder\": \"M\xEF\xBF\xBDsik\", \"folder_hex\": \"4dfc73696b\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"signature\": \"\xEF\xBF\xBD\", \"signature_hex\": \"ff\", \"original\": {\"path\": "
                        "\"caf\xEF\xBF\xBD.mp3\", \"path_hex\": \"636166e92e6d7033\", \"size\": 1}"),
        std::string::npos)
        << json;
    // A name that is valid UTF-8 gets no second member.
    EXPECT_NE(json.find("\"duplicates\": [{\"path\": \"caf\xC3\xA9.mp3\", \"size\": 1}]"), std::string::npos) << json;
}

TEST(ReportWriters, AStreamThatCannotTakeTheReportIsAFailure)
{
    // On Linux, writes to /dev/full fail for lack of space. The sample is far below the 64 KiB
    // threshold, so nothing reaches the stream before Finish, and the error may surface only in
    // its fflush.
    for (const auto write : {report::WriteTsv, report::WriteJson}) {
        std::FILE* full = std::fopen("/dev/full", "w");
        // Stops the test here, since the writers need an open stream.
        ASSERT_NE(full, nullptr);
        EXPECT_FALSE(write(Sample(), full));
        std::fclose(full);
    }
}

} // namespace
