// Picture commands as scripts use them: pictures written as files, lines compiled by the script
// writer and run by the scheduler, and the layer tree looked at afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/row_ops.h"
#include "image_files.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {

class CgScriptFixture : public ScriptEngineFixture {
 protected:
  static void SetUpTestSuite() {
    SetupRowOpTable();
    RegisterBlendKernels();
  }
  // A w x h 24-bit picture whose pixel (x, y) is blue x, green y, red `red`.
  void WritePicture(const std::string& name, int32_t width, int32_t height, uint8_t red) {
    test::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    for (int32_t row = 0; row < height; ++row)
      for (int32_t x = 0; x < width; ++x) {
        layout.rows.push_back(static_cast<uint8_t>(x));
        layout.rows.push_back(static_cast<uint8_t>(row));
        layout.rows.push_back(red);
      }
    folder_.Write(name, test::EncodeBmp(layout));
  }
  // Runs the lines as the first frame's script.
  void Run(const std::string& lines) {
    ScriptSources sources;
    sources.scripts = {{"main.txt", "label SYSTEM_START\n" + lines +
                                        "\nlabel HALT\nwait(frames = 1)\njump HALT\n"}};
    ASSERT_EQ(CompileAndLoad(sources), 0) << gErrorReport.last_text;
    RunPass();
  }
  // The next frame: the script goes on after its wait.
  void Step() { RunPass(); }
  void Restart() {
    TearDown();
    SetUp();
  }
  ObjectNode* Node(const std::string& path, FindMode mode = FindMode::kObject) {
    return FindObjectByPath(&gObjects.layers.root, path, mode);
  }
  ImagePayload* Image(const std::string& path, FindMode mode = FindMode::kObject) {
    ObjectNode* node = Node(path, mode);
    return node ? static_cast<ImagePayload*>(node->payload) : nullptr;
  }
  uint32_t Pixel(const ImagePayload* image, int x, int y) {
    uint32_t value;
    std::memcpy(&value, image->pixels + (static_cast<size_t>(y) * image->width + x) * 4, 4);
    return value;
  }
};

}  // namespace qv
