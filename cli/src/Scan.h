#pragma once
// One scan of a folder: the count pass, the signature pass through the
// search core, and the report built from the table the core filled.

#include "CommandLine.h"
#include "report/Report.h"
#include "TerminalProgress.h"
#include "signature/SignatureLibrary.h"

namespace cli {

report::Report Scan(const Options& options, const signature::EntryPoints& entryPoints, TerminalProgress& progress);

} // namespace cli
