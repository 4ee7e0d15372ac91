/*
 * Escapes byte strings for the two report formats by appending to the caller's string.
 * SequenceLength decides what counts as UTF-8, and both IsValidUtf8 and AppendJsonString walk the
 * input with it, so a text gets replacement characters exactly when it is reported as invalid. The
 * TSV and hexadecimal functions treat each byte alone and never look at the encoding.
 */
#include "report/Escaping.h"

#include <cstdint>

namespace report {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0.
size_t SequenceLength(std::string_view bytes)
{
    // Plain char may be signed; without the cast 0xE9 could be negative and pass the test for
    // ASCII below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The bounds test comes first, so a sequence cut off at the end counts as malformed instead of
    // being read past.
    const auto continuation = [&](size_t i) { return i < bytes.size() && (byte(i) & 0xC0) == 0x80; };
    // Needs at least one byte; both callers loop only while some are left.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // E0 needs A0.. (no overlong form); ED stops at 9F (no surrogates).
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        // F0 needs 90.. (no overlong form); F4 stops at 8F (U+10FFFF).
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

void AppendTsvField(std::string& out, std::string_view bytes)
{
    for (const char c : bytes) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = SequenceLength(bytes.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void AppendJsonString(std::string& out, std::string_view bytes)
{
    out += '"';
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const size_t length = SequenceLength(bytes.substr(i));
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            // Only one byte is skipped, so the next is judged afresh: E2 followed by a quote gives
            // U+FFFD and then an escaped quote.
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(bytes.substr(i, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
        i += length;
    }
    out += '"';
}

void AppendHex(std::string& out, std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
    }
}

} // namespace report
