// How long a movie file plays, read from its headers without decoding it: the headless engine has
// no decoder, and ends a movie after this much game time so that a script waiting for its movie
// goes on. An AVI file's main header gives the time of one frame and the number of frames (the
// extended header of a file larger than one RIFF gives the count of the whole file); an Ogg
// file's streams name their rates in their first pages, and the last page of each stream carries
// its position in samples or frames. Everything else (MPEG streams, damaged headers) has no
// length here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// The bytes read from the start and from the end of a file: a stream's identification is in its
// first pages, its length in its last page, which is never longer than an Ogg page.
inline constexpr size_t kMovieHeadBytes = 64 * 1024;
inline constexpr size_t kMovieTailBytes = 128 * 1024;
// Lengths beyond a day are taken as a day: the game clock would wrap before a longer one ends.
inline constexpr int64_t kMovieLongestMs = 24 * 60 * 60 * 1000;

// The movie's length in milliseconds from the first and the last bytes of its file (the same
// bytes twice for a small file), or -1 when the headers give none.
int64_t MovieLengthMs(const uint8_t* head, size_t head_size, const uint8_t* tail, size_t tail_size);
// The same for a file: -1 also when it cannot be opened or read.
int64_t MovieFileLengthMs(const std::string& path);

}  // namespace qv
