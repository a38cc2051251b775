// Photoshop files among the pictures: PSB files are E-mote motion data, handed to the E-mote
// player, and PSD files are recognised only to be refused. Both reach the picture loader as
// decoders registered here.
#pragma once

#include <string>

namespace qv {

struct FileLocator;
struct ImagePayload;

// PSD: refused with 100220. PSB: an E-mote image when the E-mote library is there, else a 2 x 2
// placeholder. 0 success, non-zero failure.
int LoadPsd(FileLocator* locator, ImagePayload* payload, const std::string& file_name);
int LoadPsb(FileLocator* locator, ImagePayload* payload, const std::string& file_name);

// Adds both to the picture loader's decoders.
void RegisterPsdPsbDecoders();

}  // namespace qv
