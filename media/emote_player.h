// The engine's side of E-mote players: the driver object bound to the Direct3D device, making a
// player for a picture from PSB motion data, registering it in the slot table, deleting it again,
// and what each draw of an E-mote layer tells its player. Every call goes through the entries the
// binding took from the library; an entry the library lacks is skipped, and nothing goes out for
// a player handle or driver of 0.
#pragma once

#include <cstdint>

#include "media/emote_abi.h"

namespace qv {

struct ImagePayload;

// Makes the driver object from the Direct3D device (which the view transforms go to as well).
// 0, or 1 when E-mote is not there, no device is given or the library made no driver.
int CreateEmoteDriver(void* device);
// Destroys the driver object (before a device reset and at shutdown); players need a new one.
void DestroyEmoteDriver();

// Hands PSB data to the library before a player is made from it.
void PrepareEmoteData(const uint8_t* data, uint32_t size, EmotePixelRoutine routine);

// Makes the payload's player from PSB data and registers it in the first free slot. 0 registered;
// 1 failed after a message box: the payload already has a player, the library made none, or all
// slots are taken (the player just made is deleted again).
int CreateEmotePlayer(ImagePayload* payload, const uint8_t* data, uint32_t size);

// Tells the library about a player just made from a PSB file.
void NotifyPsbPlayer(uint32_t player);

// What filters 8 and 9 hand from `from` to `to` (graphics/picture/cg_filters.h): the player moves as
// MoveEmotePlayer moves it, and with reset_controls the parameters and option of `to` go back to
// their defaults.
void HandOverEmote(ImagePayload* from, ImagePayload* to, bool reset_controls);

// Deletes the payload's player when it has one: its slots are cleared, the library deletes it,
// and the picture becomes a texture layer (kind 1).
void DeleteEmotePlayer(ImagePayload* payload);

// Gives the player of `from` (an E-mote layer with a player) to `to`: a player `to` had is deleted
// first, `to` becomes the E-mote layer with the handle, the file name and every slot of the
// player, and `from` a texture layer without player or file name. Nothing happens for one payload
// or a `from` without player.
void MoveEmotePlayer(ImagePayload* from, ImagePayload* to);

// A picture's last reference is going: with E-mote available its player is deleted and the
// Direct3D layers are drawn again. The release hook of the picture's E-mote state.
void ReleaseEmoteOfPayload(ImagePayload* payload);

// The frame found a player animating: the Direct3D layers are drawn again.
void RequestEmoteRedraw();

// --- Drawing an E-mote layer ------------------------------------------------------------------

// The player's placement in its target: coordinate (220), scale (222), rotation in radians (224).
void SetEmotePosition(const ImagePayload* payload, float x, float y);
void SetEmoteScale(const ImagePayload* payload, float scale);
void SetEmoteRotation(const ImagePayload* payload, float radians);
// Advances the player by that many milliseconds (254).
void AdvanceEmotePlayer(const ImagePayload* payload, float milliseconds);
// The texture the player draws into next (121), when the driver exists.
void SetEmoteDriverTarget(void* texture);
void DrawEmotePlayer(const ImagePayload* payload);

// Everything the player is told before it draws a layer into a back buffer of width x height:
// its colour when it differs from the one last sent (a new player has the neutral 0x808080), its
// placement from the layer's E-mote origin, zoom and rotation, the device's view of the layer's
// place, and the time waiting in its slot. The caller then makes the layer's texture the target
// (SetEmoteDriverTarget) and draws (DrawEmotePlayer).
void PrepareEmoteDraw(ImagePayload* payload, int32_t width, int32_t height);

}  // namespace qv
