// How what is remembered of a file is laid out in a cache entry. The words
// of the anchor stretches are most of it: neighbouring words share most of
// their frame, so each is kept as the bits that flip from the word before
// (about 4 of 32), and levels change about once in a hundred words, so they
// are kept as runs. Numbers are kept as integers or floats only where those
// hold the very same double, so that a remembered comparison decides exactly
// as the live one did.
#pragma once

#include "remembered.h"

#include <optional>
#include <string>

namespace trm {

std::string serialise(const Remembered &r);
// Empty for an entry of another version, or one that does not parse.
std::optional<Remembered> deserialise(const std::string &bytes);

} // namespace trm
