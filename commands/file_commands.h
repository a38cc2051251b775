// The file commands: saving an image object as a picture file, putting files into the file cache,
// making and removing folders, copying and deleting files and starting programs; and the query of
// folders, files, pictures and sounds. What a script writes, copies over or deletes stays inside
// the engine's own folders (foundation/confined_path.h).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Handlers: 0 go on, -1 end the task's turn after an error.
int8_t CmdFile();
int8_t CmdFileQuery();

// Creates every folder named by the path up to each '\' (results not checked).
void MakeFolderPath(const std::string& path);

}  // namespace qv
