// Headless twin of the DirectX version: there is no system folder to read.
#include "system/directx_version.h"

namespace qv {

int GetDirectXVersion(uint32_t* major, uint32_t* minor, char* letter) {
  *major = 0;
  *minor = 0;
  *letter = ' ';
  return -1;
}

}  // namespace qv
