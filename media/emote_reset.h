// E-mote players across a Direct3D device reset. The players and the driver object draw with the
// device, so they go before the device is made again; each picture keeps the name of the PSB file
// its player was made from and what the engine told the player (parameters, option, variables, the
// timelines that were playing). Once the new device has its driver, each such picture loads its
// file again, which makes and registers a new player, and that player is told the kept values:
// the character looks after the reset as it looked before it.
#pragma once

namespace qv {

struct ImagePayload;

// Before the device is reset: every registered player's state is kept in its picture, every
// player deleted (its picture becomes a texture layer that keeps the file name), the driver
// object destroyed.
void SuspendEmotePlayersForReset();

// After the device and its driver were made again: when the picture keeps the name of the PSB
// file its player came from, the name is taken and the file loaded again (a new registered
// player), then the picture's parameters and option go to the player and the kept states are
// replayed; a picture's states are replayed once, whichever picture is remade after it. A failed
// load has reported itself and leaves the picture as the load left it. Nothing happens for a
// picture without such a name.
void RemakeEmotePlayer(ImagePayload* picture);

}  // namespace qv
