// Calling shapes of the compression library "QVSnp.dll" that the engine loads at every start and
// uses for save data. The engine looks the entries up by name; our stand-in DLL (outside/qvsnp)
// exports them in these shapes.
// All four use the C calling convention; lengths are size_t, results 0 for success.
#pragma once

#include <cstddef>

extern "C" {
// Largest compressed size for a source of the given length.
typedef size_t (*QVSnpCompressedLengthFn)(size_t source_length);
// Compress source into destination; *destination_length holds the room on entry and the
// compressed size on return.
typedef int (*QVSnpCompressFn)(const char* source, size_t source_length, char* destination,
                               size_t* destination_length);
// Size the compressed source expands to.
typedef int (*QVSnpUncompressedLengthFn)(const char* source, size_t source_length, size_t* result);
// Expand source into destination; *destination_length holds the room on entry and the expanded
// size on return.
typedef int (*QVSnpUncompressFn)(const char* source, size_t source_length, char* destination,
                                 size_t* destination_length);
}
