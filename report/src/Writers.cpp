/*
 * Turns a report into text on a stdio stream, as tab-separated lines or as one JSON object. Both
 * writers append to the string inside a Sink through small helpers, offer it for writing after
 * each group and each failure, and return the answer of Finish. The Sink remembers the first
 * error, so the writers carry on without checks and the caller still gets that error's errno. The
 * stream is left open for the caller to close.
 */
#include "report/Writers.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "report/Escaping.h"

namespace report {
namespace {

// Collects text and hands it to the stream in large pieces.
class Sink {
public:
    explicit Sink(std::FILE* out) : m_out(out) {}
    // The writers take this reference once and keep appending; it stays valid because Flush clears
    // the string and never replaces it.
    std::string& Text() { return m_text; }
    void Flush(bool always = false)
    {
        // Without always, text waits until it reaches 65,536 bytes. A piece may be larger, since
        // the writers call this only between groups or failures.
        if (!always && m_text.size() < kChunk)
            return;
        // After one failure nothing more is written, but the text is still cleared below, so a
        // long report does not pile up in memory.
        if (!m_failed && !m_text.empty() && std::fwrite(m_text.data(), 1, m_text.size(), m_out) != m_text.size()) {
            m_failed = true;
            m_error = errno;
        }
        m_text.clear();
    }
    // errno tells why when the answer is false.
    bool Finish()
    {
        Flush(true);
        // stdio may hold the bytes in its own buffer, so a full device can show up only at this
        // flush.
        if (!m_failed && std::fflush(m_out) != 0) {
            m_failed = true;
            m_error = errno;
        }
        // Later library calls may have changed errno since the failure, so the saved value is put
        // back.
        if (m_failed)
            errno = m_error;
        return !m_failed;
    }

private:
    static constexpr size_t kChunk = 1 << 16;
    std::FILE* m_out;
    std::string m_text;
    bool m_failed = false;
    int m_error = 0;
};

void AppendSize(std::string& out, const std::optional<std::uint64_t>& size, std::string_view unknown)
{
    // This tests for presence, not for zero: a known size of 0 is written as 0, and only a missing
    // one becomes the unknown text.
    if (size)
        out += std::to_string(*size);
    else
        out += unknown;
}

void TsvLine(std::string& out, std::string_view kind, int group, const ReportFile& file, std::string_view signature)
{
    out += kind;
    out += '\t';
    // Group numbers start at 1, so 0 stands for no group and leaves the column empty.
    if (group > 0)
        out += std::to_string(group);
    out += '\t';
    AppendSize(out, file.size, "");
    out += '\t';
    AppendTsvField(out, signature);
    out += '\t';
    AppendTsvField(out, file.path);
    out += '\n';
}

// "name": "text", plus "name_hex": "..." when the text is not UTF-8.
void JsonText(std::string& out, std::string_view name, std::string_view bytes)
{
    out += '"';
    // The name goes in unescaped, so it must be plain text without quotes or backslashes.
    out += name;
    out += "\": ";
    AppendJsonString(out, bytes);
    if (!IsValidUtf8(bytes)) {
        out += ", \"";
        out += name;
        out += "_hex\": \"";
        AppendHex(out, bytes);
        out += '"';
    }
}

void JsonFile(std::string& out, const ReportFile& file, bool withReason = false)
{
    out += '{';
    JsonText(out, "path", file.path);
    out += ", \"size\": ";
    AppendSize(out, file.size, "null");
    if (withReason) {
        out += ", ";
        JsonText(out, "reason", file.reason);
    }
    out += '}';
}

} // namespace

bool WriteTsv(const Report& report, std::FILE* out)
{
    Sink sink(out);
    std::string& text = sink.Text();
    text += "kind\tgroup\tsize\tsignature\tpath\n";
    int group = 0;
    for (const ReportGroup& each : report.groups) {
        ++group;
        TsvLine(text, "original", group, each.original, each.signature);
        for (const ReportFile& duplicate : each.duplicates)
            TsvLine(text, "duplicate", group, duplicate, each.signature);
        sink.Flush();
    }
    for (const ReportFile& failure : report.failures) {
        // A failure's reason travels in the signature column.
        TsvLine(text, "failure", 0, failure, failure.reason);
        sink.Flush();
    }
    return sink.Finish();
}

bool WriteJson(const Report& report, std::FILE* out)
{
    Sink sink(out);
    std::string& text = sink.Text();
    text += "{\n  ";
    JsonText(text, "folder", report.folder);
    text += ",\n  ";
    JsonText(text, "pattern", report.pattern);
    text += ",\n  \"recurse\": ";
    text += report.recurse ? "true" : "false";
    text += ",\n  \"groups\": [";
    size_t duplicates = 0;
    // The first entry gets only a line break and later ones a comma too, so no comma trails the
    // last.
    const char* separator = "\n    ";
    for (const ReportGroup& group : report.groups) {
        text += separator;
        separator = ",\n    ";
        text += '{';
        JsonText(text, "signature", group.signature);
        text += ", \"original\": ";
        JsonFile(text, group.original);
        text += ", \"duplicates\": [";
        for (size_t i = 0; i < group.duplicates.size(); ++i) {
            if (i > 0)
                text += ", ";
            JsonFile(text, group.duplicates[i]);
        }
        text += "]}";
        duplicates += group.duplicates.size();
        sink.Flush();
    }
    // An empty array closes on the same line as [], a filled one on a line of its own.
    text += report.groups.empty() ? "],\n  \"failures\": [" : "\n  ],\n  \"failures\": [";
    // Set back, or the first failure would start with a comma left over from the groups.
    separator = "\n    ";
    for (const ReportFile& failure : report.failures) {
        text += separator;
        separator = ",\n    ";
        JsonFile(text, failure, true);
        sink.Flush();
    }
    text += report.failures.empty() ? "]," : "\n  ],";
    text += "\n  \"summary\": {\"files\": " + std::to_string(report.filesMatched)
        + ", \"groups\": " + std::to_string(report.groups.size()) + ", \"duplicates\": " + std::to_string(duplicates)
        + ", \"failures\": " + std::to_string(report.failures.size()) + "}\n}\n";
    return sink.Finish();
}

} // namespace report
