// Executables handed to the appended-data tool: the resource walk and the appended-data reader
// must refuse any damage without reading outside the image.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/appended_data.h"
#include "tools/append_data.h"
#include "tools/pe_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> image(data, size);
  std::string error;
  qv::PeResource resource;
  qv::FindPeResourceByTypeName(image, "QV_RES", 201, &resource, &error);
  qv::FindPeResourceByTypeId(image, 10, 201, &resource, &error);
  qv::AppendedDataInfo info;
  qv::FindAppendedData(image, &info, &error);
  std::vector<uint8_t> out;
  const uint8_t pack[] = {'Q', 'P', 'F', 0, 1, 2, 3, 4};
  qv::BuildAppendedExe(image, pack, nullptr, true, &out, &error);
  return 0;
}
