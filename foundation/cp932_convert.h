// Code-page-932 character conversions of the C runtime, as our own tables: a single-byte
// character to its full-width double-byte form and back, and the case changes that also reach the
// full-width Latin letters. Texts are Shift-JIS byte strings; every routine steps over double-byte
// characters as units, so a trail byte is never taken for a character of its own.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The full-width form of a single-byte character (0x20..0x7E and the half-width katakana
// 0xA1..0xDF); any other value comes back unchanged.
uint16_t MbbToMbc(uint16_t c);
// The single-byte form of a double-byte character that has one; any other value unchanged.
uint16_t MbcToMbb(uint16_t c);
// Upper- and lower-case in place: ASCII letters, and the double-byte letters (full-width Latin,
// Greek, Cyrillic) and extension characters the runtime's case change moves.
void MbsUpper(std::string* text);
void MbsLower(std::string* text);

}  // namespace qv
