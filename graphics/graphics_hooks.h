// The hooks the graphics floor installs for what it attaches to a picture besides its pixels: the
// frames of the GIF file it was loaded from and the frame sequence it plays, both freed with it.
#pragma once

namespace qv {

void InstallGraphicsHooks();

}  // namespace qv
