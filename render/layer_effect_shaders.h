// The two pixel shaders of the layer effect, as ps_2_0 assembly and as the bytecode the program
// carries. The bytecode is what the assembler makes of the text beside it (a Windows test checks
// this byte for byte), so the program needs no shader compiler at run time.
//
// Both read texture coordinate 0 from the layer's tile (s0) and the second texture (s1). Their
// constants are loaded by the effect from its parameters:
//   c0 = layer opacity in every component
//   c1 = (ratio or threshold, 1 - ratio, 0, 0)
//   c2 = steepness of the mask transition in every component
// The second-layer blend takes 1 - ratio from c1.y, worked out once when the parameters are
// committed rather than for every pixel.
#pragma once

#include <cstdint>

namespace qv {

// Second-layer blend: colour = a * (1 - ratio) + b * ratio in all four channels, then its alpha
// times the opacity.
inline constexpr const char kLayerEffectPass0Source[] =
    "ps_2_0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "dcl_2d s1\n"
    "texld r0, t0, s0\n"
    "texld r1, t0, s1\n"
    "mul r0, r0, c1.y\n"
    "mad r0, r1, c1.x, r0\n"
    "mul r0.w, r0.w, c0.x\n"
    "mov oC0, r0\n";

// Mask transition: k = saturate((threshold - 0.5 * mask red) * steepness); the layer's colour,
// with its alpha times k times the opacity. Where the mask is dark the layer shows first.
inline constexpr const char kLayerEffectPass1Source[] =
    "ps_2_0\n"
    "def c3, -0.5, 0, 0, 0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "dcl_2d s1\n"
    "texld r0, t0, s0\n"
    "texld r1, t0, s1\n"
    "mad r1.x, r1.x, c3.x, c1.x\n"
    "mul_sat r1.x, r1.x, c2.x\n"
    "mul r0.w, r0.w, r1.x\n"
    "mul r0.w, r0.w, c0.x\n"
    "mov oC0, r0\n";

inline constexpr uint32_t kLayerEffectPass0Code[] = {
    0xffff0200, 0x0200001f, 0x80000000, 0xb0030000, 0x0200001f, 0x90000000, 0xa00f0800,
    0x0200001f, 0x90000000, 0xa00f0801, 0x03000042, 0x800f0000, 0xb0e40000, 0xa0e40800,
    0x03000042, 0x800f0001, 0xb0e40000, 0xa0e40801, 0x03000005, 0x800f0000, 0x80e40000,
    0xa0550001, 0x04000004, 0x800f0000, 0x80e40001, 0xa0000001, 0x80e40000, 0x03000005,
    0x80080000, 0x80ff0000, 0xa0000000, 0x02000001, 0x800f0800, 0x80e40000, 0x0000ffff};
inline constexpr uint32_t kLayerEffectPass1Code[] = {
    0xffff0200, 0x0200001f, 0x80000000, 0xb0030000, 0x0200001f, 0x90000000, 0xa00f0800, 0x0200001f,
    0x90000000, 0xa00f0801, 0x05000051, 0xa00f0003, 0xbf000000, 0x00000000, 0x00000000, 0x00000000,
    0x03000042, 0x800f0000, 0xb0e40000, 0xa0e40800, 0x03000042, 0x800f0001, 0xb0e40000, 0xa0e40801,
    0x04000004, 0x80010001, 0x80000001, 0xa0000003, 0xa0000001, 0x03000005, 0x80110001, 0x80000001,
    0xa0000002, 0x03000005, 0x80080000, 0x80ff0000, 0x80000001, 0x03000005, 0x80080000, 0x80ff0000,
    0xa0000000, 0x02000001, 0x800f0800, 0x80e40000, 0x0000ffff};

}  // namespace qv
