#pragma once
// Byte strings (file names, signatures) made safe for the two output formats.

#include <string>
#include <string_view>

namespace report {

// Backslash, tab, newline and carriage return become \\, \t, \n and \r, so
// that a field never contains the separators; every other byte is kept.
void AppendTsvField(std::string& out, std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// A JSON string literal, quotes included, of the bytes read as UTF-8; a byte
// that is not part of a well-formed sequence becomes U+FFFD.
void AppendJsonString(std::string& out, std::string_view bytes);

// The bytes as lower-case hexadecimal, two digits each.
void AppendHex(std::string& out, std::string_view bytes);

} // namespace report
