// Math commands: one mathematical function, a random draw or a CRC-32 of a script's operands into
// a variable, and the transform of a parameter block (an integer and a double array) into two
// positions and two scales.
#pragma once

#include <cstdint>

namespace qv {

// The first function given, in the command's own order (sine, cosine, tangent, arc sine, ...),
// applied to operands x and y (or text s) and stored into the output element; nothing without one.
int8_t CmdMath();

// The parameter block of two array variables into elements 31..34 of the double array.
int8_t CmdParamBlockTransform();

// The elements the transform reads: ints[k] is N[k] (k = 1, 2, 4..7; the others unused), doubles[k]
// is D[k] (k = 3..30).
struct ParamBlock {
  int64_t ints[8] = {};
  double doubles[31] = {};
};
struct ParamBlockPlacement {
  double x = 0.0;
  double y = 0.0;
  double scale_x = 0.0;
  double scale_y = 0.0;
};
ParamBlockPlacement TransformParamBlock(const ParamBlock& block);

// Reads the block from variables INTS and DOUBLES, transforms it and stores the placement into
// DOUBLES[31..34] where the variable has those elements. The doubles are read through the variable
// layer, so an integer array converts; a text variable is error 101140 before anything is written.
// 0, or -1 after an error.
int TransformParamBlockVariables(uint32_t ints, uint32_t doubles);

// lo + (r mod (hi - lo + 1)) between the smaller and the larger of a and b, with r the generator's
// next output.
int64_t RandomBetween(int64_t a, int64_t b);

}  // namespace qv
