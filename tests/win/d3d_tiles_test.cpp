// Texture tiles on Wine's Direct3D 9 device: pictures uploaded and read back from their tiles, the
// refill of existing tiles, the refusals; and our yaw-pitch-roll matrix against D3DX's.
#include <windows.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../unit/sample_files.h"
#include "../unit/shared_picture.h"
#include "d3d_test_device.h"
#include "foundation/headless_log.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_nodes.h"
#include "media/emote_binding.h"
#include "render/d3d_tile_plan.h"
#include "render/d3d_tiles.h"
#include "render/d3d_vertices.h"
#include "render/texture_count.h"
#include "render/texture_tiles.h"

namespace qv {
namespace {

// Wine's device on a hidden window, made once for the suite.
class D3DTilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(device_.Make(64, 64));
    D3DCAPS9 caps;
    device_.device->GetDeviceCaps(&caps);
    info_.max_texture_width = static_cast<int32_t>(caps.MaxTextureWidth);
    info_.max_texture_height = static_cast<int32_t>(caps.MaxTextureHeight);
    info_.back_buffer_width = 64;
    info_.back_buffer_height = 48;
  }
  static void TearDownTestSuite() {
    ReleaseTileUploadSurface();
    device_.Release();
  }
  void SetUp() override {
    log_ = std::string(std::getenv("TEMP") ? std::getenv("TEMP") : ".") + "\\qv_tiles.log";
    DeleteFileA(log_.c_str());
    SetHeadlessLogPathForTest(log_.c_str());
  }
  void TearDown() override {
    for (ImagePayload* picture : pictures_) {
      ReleaseCgTextures(picture);
      std::free(picture->pixels);
      delete picture;
    }
    SetHeadlessLogPathForTest(nullptr);
    DeleteFileA(log_.c_str());
  }

  // A picture owned by the test, with a pixel buffer when it has a size.
  ImagePayload* Picture(int32_t width, int32_t height, bool with_pixels) {
    auto* picture = new ImagePayload{};
    pictures_.push_back(picture);
    if (with_pixels) EXPECT_EQ(SizeCgPicture(picture, width, height, "test"), 0);
    picture->width = width;
    picture->height = height;
    return picture;
  }

  // The pixels of a tile's texture, through a system-memory copy of the render target.
  std::vector<uint32_t> ReadTile(void* slot, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels;
    auto* texture = static_cast<IDirect3DTexture9*>(slot);
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, UINT(width));
    EXPECT_EQ(desc.Height, UINT(height));
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    IDirect3DSurface9* level = nullptr;
    if (texture->GetSurfaceLevel(0, &level) == D3D_OK) {
      pixels = device_.ReadSurface(level, width, height);
      level->Release();
    }
    EXPECT_EQ(pixels.size(), size_t(width) * height) << "tile not read back";
    return pixels;
  }

  // Every tile of the picture holds the source's pixels where both the source and the tiled
  // size have them, and transparent black elsewhere.
  void ExpectTilesHold(const ImagePayload& picture, const ImagePayload& source,
                       const std::string& what) {
    const TilePlan plan = TilePlanOf(picture);
    int32_t top = 0;
    for (int32_t row = 0; row < plan.rows; ++row) {
      int32_t left = 0;
      for (int32_t column = 0; column < plan.columns; ++column) {
        const int32_t w = plan.widths[column], h = plan.heights[row];
        IDirect3DTexture9* slot = TileTexture(&picture, row * plan.columns + column);
        ASSERT_NE(slot, nullptr) << what;
        const std::vector<uint32_t> got = ReadTile(slot, w, h);
        if (got.empty()) return;
        int mismatches = 0;
        for (int32_t y = 0; y < h; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            const int32_t px = left + x, py = top + y;
            uint32_t want = 0;
            if (px < picture.width && py < picture.height && px < source.width &&
                py < source.height)
              std::memcpy(&want, source.pixels + (size_t(py) * source.width + px) * 4, 4);
            if (got[size_t(y) * w + x] != want && mismatches++ < 3)
              ADD_FAILURE() << what << ": pixel " << px << "," << py << " is " << std::hex
                            << got[size_t(y) * w + x] << ", not " << want;
          }
        }
        left += w;
      }
      top += plan.heights[row];
    }
  }

  std::string Log() {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static inline test::TestDevice device_;
  static inline TileDeviceInfo info_;
  std::vector<ImagePayload*> pictures_;
  std::string log_;
};

TEST_F(D3DTilesTest, JpegTestPicturesReadBackFromTheirTiles) {
  const std::string folder = test::LibjpegSource() + "/testimages";
  const std::vector<std::string> files = test::FilesIn(folder, ".jpg");
  if (files.empty()) GTEST_SKIP() << "no libjpeg-turbo samples in " << folder;
  int uploaded = 0;
  for (const std::string& path : files) {
    const std::vector<uint8_t> file = test::ReadBytes(path);
    ImagePayload* picture = Picture(0, 0, false);
    if (DecodeJpeg(file.data(), file.size(), picture, "sample.jpg") != 0) continue;  // 12-bit
    // Small tile limits cut the picture into a grid whose last column and row are padded.
    ASSERT_EQ(UploadPictureTiles(device_.device, info_, picture, 64, 32), 0) << path;
    const TilePlan plan = TilePlanOf(*picture);
    EXPECT_GT(plan.columns * plan.rows, 4) << path;
    ExpectTilesHold(*picture, *picture, path);
    // The middle of the picture, in hundredths of a pixel as the drawing reads it.
    EXPECT_EQ(picture->centre_x, int64_t{picture->width} * 50) << path;
    EXPECT_EQ(picture->centre_y, int64_t{picture->height} * 50) << path;
    EXPECT_EQ(TilesOf(picture)->width_limit, 64);
    EXPECT_EQ(gTextureUpload.width, 0);
    ++uploaded;
  }
  EXPECT_GE(uploaded, 2);
}

TEST_F(D3DTilesTest, UploadingAgainReleasesTheEarlierTiles) {
  ImagePayload* picture = Picture(40, 20, true);
  ASSERT_EQ(UploadPictureTiles(device_.device, info_, picture, 16, 16), 0);
  IDirect3DTexture9* first = TileTexture(picture, 0);
  ASSERT_NE(first, nullptr);
  first->AddRef();
  ASSERT_EQ(UploadPictureTiles(device_.device, info_, picture, 0, 0), 0);
  EXPECT_EQ(first->Release(), 0u) << "the first upload's texture is still held";
  EXPECT_EQ(TilePlanOf(*picture).columns, 1);
  EXPECT_EQ(TileTexture(picture, 1), nullptr);
}

// A picture's tiles live as long as the picture: the node that lets go of its last reference
// releases them through the owner release the engine installs, and our count comes back.
TEST_F(D3DTilesTest, TheLastReferenceReleasesThePicturesTiles) {
  test::SharedPicture shared;
  ImagePayload* picture = shared.picture;
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(SizeCgPicture(picture, 40, 20, "test"), 0);
  const int64_t live = gTextureCount.live;
  ASSERT_EQ(UploadPictureTiles(device_.device, info_, picture, 16, 16), 0);
  EXPECT_EQ(gTextureCount.live, live + 6);  // 3 columns of 16 and 2 rows of 16
  IDirect3DTexture9* tile = TileTexture(picture, 5);
  ASSERT_NE(tile, nullptr);
  tile->AddRef();
  InstallRenderHooks();
  ReleaseCgNode(shared.first);
  EXPECT_EQ(gTextureCount.live, live + 6) << "the second node still shows the picture";
  ReleaseCgNode(shared.second);
  EXPECT_EQ(gTextureCount.live, live);
  EXPECT_EQ(tile->Release(), 0u) << "the picture's tile is still held";
  SetAttachmentHooks(PictureAttachment::kTextureTiles, {});
}

// A refill (keep = 1) puts another picture into the destination's own tiles, read at its own
// size: the part it does not cover is transparent, and the destination keeps its size and centre.
TEST_F(D3DTilesTest, RefillKeepsTheTilesAndClipsTheSource) {
  ImagePayload* destination = Picture(100, 40, true);
  ImagePayload* source = Picture(30, 70, true);
  for (int32_t i = 0; i < 30 * 70 * 4; ++i) source->pixels[i] = uint8_t(i * 7 + i / 120);
  ASSERT_EQ(UploadPictureTiles(device_.device, info_, destination, 64, 32), 0);
  IDirect3DTexture9* slots[4];
  std::memcpy(slots, TilesOf(destination)->slots, sizeof slots);
  TextureUploadRequest& request = gTextureUpload;
  request = {100, 40, 1234, 5678, 64, 32, source, destination};
  ASSERT_EQ(TransCgToTexture(device_.device, info_, 1), 0);
  EXPECT_EQ(std::memcmp(slots, TilesOf(destination)->slots, sizeof slots), 0);
  EXPECT_EQ(destination->width, 100);
  EXPECT_EQ(destination->centre_x, 1234);
  EXPECT_EQ(destination->centre_y, 5678);
  ExpectTilesHold(*destination, *source, "refilled");

  // A picture without textures has nothing to refill.
  ImagePayload* empty = Picture(50, 50, true);
  request = {50, 50, 0, 0, 0, 0, source, empty};
  EXPECT_EQ(TransCgToTexture(device_.device, info_, 1), 0);
  for (size_t slot = 0; slot < kMaxTextureSlots; ++slot)
    EXPECT_EQ(TileTexture(empty, slot), nullptr);
}

TEST_F(D3DTilesTest, TooManyTilesAreRefusedBeforeAnyTexture) {
  struct Case {
    int32_t width, height, max_width, width_limit, height_limit;
    const char* message;
  } cases[] = {
      {8192, 4352, 0, 512, 256, "TXNUM x TYNUM Overflow Error. SX = 8192, SY = 4352, Tiles = 272"},
      {8192, 16, 256, 0, 0, "TXNUM Overflow Error."},
      {16, 8200, 0, 0, 256, "TYNUM Overflow Error. SX = 16, SY = 8200, mRest = 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ImagePayload* picture = Picture(c.width, c.height, false);
    TileDeviceInfo info = info_;
    info.max_texture_width = c.max_width;
    EXPECT_EQ(UploadPictureTiles(device_.device, info, picture, c.width_limit, c.height_limit), -1);
    for (size_t slot = 0; slot < kMaxTextureSlots; ++slot)
      ASSERT_EQ(TileTexture(picture, slot), nullptr);
    EXPECT_NE(Log().find(std::string("text=") + c.message), std::string::npos) << Log();
  }
  // An E-mote picture is one tile of the back-buffer size, whatever its own size, and gets no
  // pixels: its player draws into it.
  gEmote.available = true;
  ImagePayload* emote = Picture(8192, 4352, false);
  emote->kind = 2;
  EXPECT_EQ(UploadPictureTiles(device_.device, info_, emote, 512, 256), 0);
  gEmote.available = false;
  EXPECT_EQ(TilePlanOf(*emote).columns * TilePlanOf(*emote).rows, 1);
  ASSERT_NE(TileTexture(emote, 0), nullptr);
  D3DSURFACE_DESC desc;
  TileTexture(emote, 0)->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 64u);
  EXPECT_EQ(desc.Height, 48u);
}

// The kept upload surface belongs to the device it was made on: another device gets its own, and
// once the tiles and the surface are let go nothing holds the device.
TEST_F(D3DTilesTest, AnotherDeviceGetsItsOwnUploadSurface) {
  ImagePayload* first = Picture(20, 10, true);
  ASSERT_EQ(UploadPictureTiles(device_.device, info_, first, 0, 0), 0);
  test::TestDevice other;
  ASSERT_TRUE(other.Make(32, 32));
  ImagePayload* picture = Picture(40, 30, true);
  for (int32_t i = 0; i < 40 * 30 * 4; ++i) picture->pixels[i] = uint8_t(i * 5);
  ASSERT_EQ(UploadPictureTiles(other.device, info_, picture, 32, 16), 0);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(TileTexture(picture, 0)->GetSurfaceLevel(0, &level), D3D_OK);
  const std::vector<uint32_t> got = other.ReadSurface(level, 32, 16);
  level->Release();
  ASSERT_EQ(got.size(), 32u * 16);
  EXPECT_EQ(std::memcmp(&got[32 * 3], picture->pixels + 40 * 3 * 4, 32 * 4), 0);
  ReleaseCgTextures(picture);
  ReleaseTileUploadSurface();
  EXPECT_EQ(other.device->Release(), 0u);
  other.device = nullptr;
  other.Release();
}

TEST(LayerTurn, YawPitchRollMatchesD3dx) {
  HMODULE d3dx = LoadLibraryA("d3dx9_43.dll");
  ASSERT_NE(d3dx, nullptr);
  using MatrixFn = D3DMATRIX*(WINAPI*)(D3DMATRIX*, float, float, float);
  auto d3dx_matrix =
      reinterpret_cast<MatrixFn>(GetProcAddress(d3dx, "D3DXMatrixRotationYawPitchRoll"));
  ASSERT_NE(d3dx_matrix, nullptr);
  const float angles[][3] = {
      {0, 0, 0},           {1.5707964f, 0, 0},   {0, 1.5707964f, 0},  {0, 0, 1.5707964f},
      {0.3f, -0.7f, 2.1f}, {-3.0f, 1.2f, -0.4f}, {6.2f, 3.1f, -6.2f}, {0.001f, 0.002f, -0.003f},
  };
  for (const auto& a : angles) {
    D3DMATRIX want;
    d3dx_matrix(&want, a[0], a[1], a[2]);
    float got[4][4];
    YawPitchRollMatrix(a[0], a[1], a[2], got);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(got[i][j], want.m[i][j], 2e-6f)
            << "yaw " << a[0] << " pitch " << a[1] << " roll " << a[2] << " at " << i << j;
  }
  FreeLibrary(d3dx);
}

}  // namespace
}  // namespace qv
