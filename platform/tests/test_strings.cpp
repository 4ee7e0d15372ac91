/*
 * Exercises the string, string array and byte size helpers through their public calls. The string
 * tests build text from raw bytes, printf formatting, slices and a writable buffer, then compare
 * what comes out. The index tests probe just outside both ends of the valid range and expect
 * CInvalidArgException there. Each test makes its own objects, so no state is shared and their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/ByteSize.h"
#include "platform/String.h"
#include "platform/StringArray.h"

TEST(CString, KeepsBytesThatAreNotUtf8)
{
    const char raw[] = "caf\xe9-\xff\xfe.mp3";
    CString text(raw);
    CString copy = text + "";
    // sizeof raw is 12 with the closing null, so the length must be 11: it counts bytes, not
    // characters.
    EXPECT_EQ(copy.GetLength(), static_cast<int>(sizeof raw - 1));
    EXPECT_EQ(std::string(copy.c_str()), std::string(raw));
    EXPECT_TRUE(copy == text);
    EXPECT_FALSE(CString("a") == CString("A"));
}

TEST(CString, FormatsInPrintfStyle)
{
    CString text;
    text.Format("Files processed: %d of %d", 3, -1);
    EXPECT_EQ(text, "Files processed: 3 of -1");
    // The temporary string lives until the call ends, so its pointer stays valid while Format
    // reads it.
    text.Format("%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(text.GetLength(), 5000);
}

TEST(CString, SlicesClampToTheText)
{
    const CString name("track.mp3");
    EXPECT_EQ(name.Right(3), "mp3");
    EXPECT_EQ(name.Right(30), "track.mp3");
    EXPECT_EQ(name.Left(5), "track");
    EXPECT_EQ(name.Mid(6), "mp3");
    EXPECT_EQ(CString("ab").Right(3), "ab");
}

TEST(CString, RefusesCharacterIndexesOutsideTheText)
{
    const CString text("ab");
    EXPECT_EQ(text.GetAt(1), 'b');
    // The layer's own error, so the command ends with the error box instead
    // of the error escaping every handler.
    for (int index : {-1, 2})
        EXPECT_THROW(text.GetAt(index), CInvalidArgException) << index;
    EXPECT_THROW(CString().GetAt(0), CInvalidArgException);
}

TEST(CString, BufferEndsAtItsTerminator)
{
    CString text;
    char* buffer = text.GetBuffer(261);
    // The size given to snprintf counts the terminator: 261 characters plus one. ReleaseBuffer
    // must follow before the text is used again.
    std::snprintf(buffer, 262, "/music");
    text.ReleaseBuffer();
    EXPECT_EQ(text, "/music");
}

TEST(CStringArray, RefusesIndexesOutsideItsEntries)
{
    CStringArray list;
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(list.GetAt(1), "b");
    // With two entries, -1 and 2 are the nearest indexes outside the range.
    for (int index : {-1, 2, 100}) {
        EXPECT_THROW(list.GetAt(index), CInvalidArgException) << index;
        EXPECT_THROW(list.SetAt(index, "x"), CInvalidArgException) << index;
    }
    try {
        list.ElementAt(5);
        // Reached only if ElementAt did not throw.
        FAIL();
    } catch (const CException& error) {
        EXPECT_EQ(error.GetErrorMessage(), "An invalid argument was encountered.");
    }
    list.SetSize(0);
    EXPECT_THROW(list.GetAt(0), CInvalidArgException);
}

TEST(ByteSize, ShortFormAndExactCount)
{
    struct Case {
        ULONGLONG bytes;
        const char* shortForm;
        const char* exact;
    };
    // The pairs sit on rounding edges: 1049 gives 1.0 kB and 1050 gives 1.1 kB. 999,950 would
    // round to 1000.0 kB, so it moves up to 1.0 MB.
    for (const Case& c :
        {Case {0, "0 bytes", "0 bytes"}, Case {1, "1 byte", "1 byte"}, Case {999, "999 bytes", "999 bytes"},
            Case {1000, "1.0 kB", "1,000 bytes"}, Case {1049, "1.0 kB", "1,049 bytes"},
            Case {1050, "1.1 kB", "1,050 bytes"}, Case {999'949, "999.9 kB", "999,949 bytes"},
            Case {999'950, "1.0 MB", "999,950 bytes"}, Case {7'412'345, "7.4 MB", "7,412,345 bytes"},
            Case {123'456'789, "123.5 MB", "123,456,789 bytes"}, Case {4'700'000'000, "4.7 GB", "4,700,000,000 bytes"},
            Case {18'446'744'073'709'551'615ull, "18.4 EB", "18,446,744,073,709,551,615 bytes"}}) {
        EXPECT_EQ(platform::ShortByteSize(c.bytes), c.shortForm) << c.bytes;
        EXPECT_EQ(platform::ExactByteSize(c.bytes), c.exact) << c.bytes;
    }
}
