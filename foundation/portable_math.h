// Sine, cosine and hypotenuse computed by the engine itself. Picture operations truncate these
// results to whole pixels or fixed-point weights, so a last-bit difference between two runtime
// libraries (the Windows runtime and the Linux one round a few arguments differently) would move
// a pixel. These routines use only the four basic operations and the square root, which IEEE
// arithmetic rounds the same way everywhere, so a picture comes out the same on every build.
#pragma once

namespace qv {

double PortableSin(double x);  // x in radians
double PortableCos(double x);
double PortableHypot(double x, double y);

}  // namespace qv
