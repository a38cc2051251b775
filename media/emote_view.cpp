/*
 * Builds the world, view and projection matrices as plain numbers, without touching a device
 * itself. The world matrix holds the turn, the view matrix the offset and the mirroring, and the
 * projection the divide by depth. A reset asks for a unit target with no offset or turn.
 */
#include "media/emote_view.h"

#include <cmath>

#include "media/emote_binding.h"

namespace qv {

namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalize(Vec3 v) {
  const float length = std::sqrt(Dot(v, v));
  return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

EmoteMatrix Identity() {
  EmoteMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// A left-handed look-at camera.
EmoteMatrix LookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
  const Vec3 z = Normalize(Sub(at, eye));
  const Vec3 x = Normalize(Cross(up, z));
  const Vec3 y = Cross(z, x);
  EmoteMatrix m = Identity();
  const Vec3 axes[3] = {x, y, z};
  for (int column = 0; column < 3; ++column) {
    m.m[0][column] = axes[column].x;
    m.m[1][column] = axes[column].y;
    m.m[2][column] = axes[column].z;
    m.m[3][column] = -Dot(axes[column], eye);
  }
  return m;
}

}  // namespace

EmoteView EmoteViewFor(float width, float height, float x, float y, float angle) {
  // A zero height would put the eye on the plane z = 0 and divide by zero in the projection's
  // ratio.
  if (height == 0.0f) width = height = 1.0f;
  EmoteView v;
  const float radians = -angle * 2.0f * 3.14159265358979f / 360.0f;
  v.world = Identity();
  v.world.m[0][0] = std::cos(radians);
  v.world.m[0][1] = std::sin(radians);
  v.world.m[1][0] = -std::sin(radians);
  v.world.m[1][1] = std::cos(radians);
  const Vec3 eye{-0.5f - x, 0.5f - y, height / 2.0f};
  v.view = LookAtLH(eye, {eye.x, eye.y, eye.z - 1.0f}, {0.0f, -1.0f, 0.0f});
  // Only this term changes sign; the translation in row 3 stays 0.5 + x, so view x is 0.5 + x
  // minus the world x.
  v.view.m[0][0] = -v.view.m[0][0];  // mirrors x
  v.projection = Identity();
  v.projection.m[1][1] = width / height == 0.0f ? 1.0f : height / width;
  // Puts the view depth into w: at z = 0 that is height / 2, so 300 for a height of 600.
  v.projection.m[2][3] = 1.0f;
  v.projection.m[3][3] = 0.0f;
  return v;
}

void ResetEmoteTransforms() {
  if (gEmote.available) SetEmoteTransforms(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace qv
