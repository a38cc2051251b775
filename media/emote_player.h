// The engine's side of E-mote players: making a player for a picture from PSB motion data,
// registering it in the slot table, and deleting it again. Every call goes through the entries the
// binding took from the library; an entry the library lacks is skipped.
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;

// The pixel routine the library runs over a model's pixels while it prepares the data: a span of
// B, G, R, A pixels and its length in bytes.
using EmotePixelRoutine = void (*)(uint8_t* pixels, uint32_t length);

// Hands PSB data to the library before a player is made from it.
void PrepareEmoteData(const uint8_t* data, uint32_t size, EmotePixelRoutine routine);

// Makes the payload's player from PSB data and registers it in the first free slot. 0 registered;
// 1 failed after a message box: the payload already has a player, the library made none, or all
// slots are taken (the player then stays with the payload, unregistered).
int CreateEmotePlayer(ImagePayload* payload, const uint8_t* data, uint32_t size);

// Tells the library about a player just made from a PSB file.
void NotifyPsbPlayer(uint32_t player);

// Deletes the payload's player when it has one: its slots are cleared, the library deletes it,
// and the picture becomes a texture layer (kind 1).
void DeleteEmotePlayer(ImagePayload* payload);

// Gives the player of `from` (an E-mote layer with a player) to `to`: a player `to` had is deleted
// first, `to` becomes the E-mote layer with the handle, the file name and every slot of the
// player, and `from` a texture layer without player or file name. Nothing happens for one payload
// or a `from` without player.
void MoveEmotePlayer(ImagePayload* from, ImagePayload* to);

// A picture's last reference is going: with E-mote available its player is deleted and the
// Direct3D layers are drawn again. Installed as the layer tree's payload-owner release.
void ReleaseEmoteOfPayload(ImagePayload* payload);

}  // namespace qv
