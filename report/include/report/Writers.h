#pragma once
// The report as text on a stream, in one of two formats.
//
// tsv: a header line, then one line per file: kind (original, duplicate or
// failure), group number (from 1, in the walk's order; empty on a failure),
// size in bytes (empty when unknown), signature (empty on a failure), path.
// Backslash, tab, newline and carriage return in a field are written as \\,
// \t, \n and \r; other bytes are written as they are.
//
// json: one object with the folder, the pattern, the recurse flag, "groups"
// (each with its signature, original and duplicates, a file being
// {"path", "size"}), "failures" and a "summary" of counts. Texts are UTF-8:
// where a path, signature or folder is not, its invalid bytes read U+FFFD and
// a "<name>_hex" member beside it holds the exact bytes in hexadecimal.

#include <cstdio>

#include "report/Report.h"

namespace report {

// Both return false, with errno saying why, when the stream could not take
// the whole report.
bool WriteTsv(const Report& report, std::FILE* out);
bool WriteJson(const Report& report, std::FILE* out);

} // namespace report
