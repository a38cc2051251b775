// The texture tile grid, the tile pixels and the layer vertices, all without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "graphics/image_payload.h"
#include "render/d3d_tile_plan.h"
#include "render/d3d_vertices.h"

namespace qv {
namespace {

constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();

std::vector<int32_t> Sizes(const int32_t* sizes, int32_t count) {
  return count > 0 ? std::vector<int32_t>(sizes, sizes + count) : std::vector<int32_t>{};
}

TEST(TilePlan, GridsAndRefusals) {
  const TileEdgeLimits none{};
  const TileEdgeLimits set_w{0, 512, 512}, set_h{0, 256, 256};  // the picture set command's
  struct Case {
    const char* name;
    int64_t width, height;
    TileEdgeLimits width_limits, height_limits;
    TilePlanResult result;
    std::vector<int32_t> widths, heights;
  } cases[] = {
      {"exact smallest tile", 16, 16, none, none, TilePlanResult::kOk, {16}, {16}},
      {"one pixel over", 17, 17, none, none, TilePlanResult::kOk, {32}, {32}},
      {"tiny picture", 10, 1, none, none, TilePlanResult::kOk, {16}, {16}},
      {"set command 800 x 600",
       800,
       600,
       set_w,
       set_h,
       TilePlanResult::kOk,
       {512, 512},
       {256, 256, 128}},
      {"set command 100 x 50", 100, 50, set_w, set_h, TilePlanResult::kOk, {128}, {64}},
      {"no limits", 1000, 5000, none, none, TilePlanResult::kOk, {1024}, {8192}},
      {"largest tile, then the rest",
       8193,
       8192,
       none,
       none,
       TilePlanResult::kOk,
       {8192, 16},
       {8192}},
      {"device limit not a power of two",
       700,
       20,
       {300, 0, 0},
       none,
       TilePlanResult::kOk,
       {300, 300, 128},
       {32}},
      {"empty picture", 0, -5, none, none, TilePlanResult::kOk, {}, {}},
      {"largest grid the slots hold", 8192, 4096, set_w, set_h, TilePlanResult::kOk,
       std::vector<int32_t>(16, 512), std::vector<int32_t>(16, 256)},
      {"32 columns", 8192, 16, {256, 0, 0}, none, TilePlanResult::kTooManyColumns, {}, {}},
      {"32 rows", 16, 8192, none, {256, 0, 0}, TilePlanResult::kTooManyRows, {}, {}},
      {"272 tiles overrun 256 slots",
       8192,
       4352,
       set_w,
       set_h,
       TilePlanResult::kTooManyTiles,
       {},
       {}},
      {"width from a 64-bit field", kHuge, 16, none, none, TilePlanResult::kTooManyColumns, {}, {}},
      {"height from a 64-bit field", 16, kHuge, set_w, set_h, TilePlanResult::kTooManyRows, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TilePlan plan;
    ASSERT_EQ(PlanTiles(c.width, c.height, c.width_limits, c.height_limits, &plan), c.result);
    if (c.result != TilePlanResult::kOk) continue;
    EXPECT_EQ(Sizes(plan.widths, plan.columns), c.widths);
    EXPECT_EQ(Sizes(plan.heights, plan.rows), c.heights);
  }
}

TEST(TilePlan, RowOverflowTellsWhatWasLeft) {
  int32_t sizes[kMaxTileCount];
  int64_t remaining = -1;
  EXPECT_EQ(PlanTileEdge(10000, {256, 0, 0}, sizes, &remaining), -1);
  EXPECT_EQ(remaining, 10000 - 32 * 256);
  // The 32nd tile is refused even when it would finish the picture.
  EXPECT_EQ(PlanTileEdge(8192, {256, 0, 0}, sizes, &remaining), -1);
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(PlanTileEdge(31 * 256, {256, 0, 0}, sizes, &remaining), 31);
}

TEST(TilePlan, TilePixelsArePaddedAndClipped) {
  // A 3 x 2 picture whose pixel (x, y) holds the bytes x, y, 7, 0xFF.
  std::vector<uint8_t> pixels(3 * 4 * 3 + 4, 0xEE);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = &pixels[(y * 3 + x) * 4];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = 0xFF;
    }
  ImagePayload source{};
  source.width = 3;
  source.height = 2;
  source.pixels = pixels.data();
  auto expect_tile = [&](int64_t width, int64_t height, int64_t x0, int64_t y0, int visible_w,
                         int visible_h) {
    // Rows of 4 pixels, 5 apart: the fifth pixel of each row is not the tile's.
    std::vector<uint8_t> rows(5 * 4 * 4, 0x55);
    CopyTilePixels(source, width, height, x0, y0, 4, 4, rows.data(), 5 * 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const uint8_t* got = &rows[(y * 5 + x) * 4];
        if (x == 4) {
          EXPECT_EQ(got[0] | got[3], 0x55) << "written beyond the tile's row";
          continue;
        }
        const bool inside = x < visible_w && y < visible_h;
        const uint32_t want =
            inside ? uint32_t(x0 + x) | uint32_t(y0 + y) << 8 | 7u << 16 | 0xFFu << 24 : 0;
        EXPECT_EQ(uint32_t(got[0] | got[1] << 8 | got[2] << 16 | uint32_t(got[3]) << 24), want)
            << "tile at " << x0 << "," << y0 << " pixel " << x << "," << y;
      }
  };
  expect_tile(3, 2, 0, 0, 3, 2);    // the picture in a larger tile: transparent beyond it
  expect_tile(3, 2, 1, 1, 2, 1);    // a tile starting inside the picture
  expect_tile(2, 1, 0, 0, 2, 1);    // a smaller size to tile cuts the picture
  expect_tile(64, 64, 0, 0, 3, 2);  // a larger size never reads past the picture's buffer
  expect_tile(3, 2, 4, 0, 0, 0);    // a tile wholly beyond the picture
  source.pixels = nullptr;
  expect_tile(3, 2, 0, 0, 0, 0);
}

TilePlan OneTile(int32_t width, int32_t height) {
  TilePlan plan;
  plan.columns = plan.rows = 1;
  plan.widths[0] = width;
  plan.heights[0] = height;
  return plan;
}

struct Corner {
  float x, y, u, v;
};

void ExpectQuad(const LayerQuads& quads, int32_t column, int32_t row, const Corner (&want)[4]) {
  LayerVertex v[4];
  TileVertices(quads, column, row, v);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "tile " << column << "," << row << " vertex " << i);
    EXPECT_NEAR(v[i].x, want[i].x, 1e-3);
    EXPECT_NEAR(v[i].y, want[i].y, 1e-3);
    EXPECT_FLOAT_EQ(v[i].uv[0][0], want[i].u);
    EXPECT_FLOAT_EQ(v[i].uv[0][1], want[i].v);
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].colour, quads.colour);
  }
}

TEST(LayerVertices, PlacementZoomAndOffsets) {
  ImagePayload picture{};
  picture.zoom_x = picture.zoom_y = 10000;
  LayerQuads quads;
  // At (0, 0) a tile of the picture's own size covers -0.5 .. size - 0.5, the texture nudged by
  // -1/(8 x tile size) at the top and left edges and +1/(8 x tile size) at the others.
  ASSERT_TRUE(PrepareLayerQuads(PlacementOf(picture), OneTile(256, 128), 0x80808080u, &quads));
  ExpectQuad(quads, 0, 0,
             {{-0.5f, 127.5f, -1.0f / 2048, 1 + 1.0f / 1024},
              {255.5f, 127.5f, 1 + 1.0f / 2048, 1 + 1.0f / 1024},
              {-0.5f, -0.5f, -1.0f / 2048, -1.0f / 1024},
              {255.5f, -0.5f, 1 + 1.0f / 2048, -1.0f / 1024}});

  // Twice the size: each tile starts where the one before it ended.
  picture.zoom_x = picture.zoom_y = 20000;
  picture.subpixel_x = 1025;  // 10.25: edges at 9.75, 1033.75, 1097.75
  picture.subpixel_y = -100;  // -1: edges at -1.5, 30.5
  TilePlan plan = OneTile(512, 16);
  plan.columns = 2;
  plan.widths[1] = 32;
  ASSERT_TRUE(PrepareLayerQuads(PlacementOf(picture), plan, 0, &quads));
  const float top_v = -0.5f / 16 / 4, bottom_v = 1 + 0.5f / 16 / 4;
  ExpectQuad(quads, 0, 0,
             {{9.75f, 30.5f, 0.75f / 512 / 4, bottom_v},
              {1033.75f, 30.5f, 1 + 0.75f / 512 / 4, bottom_v},
              {9.75f, -1.5f, 0.75f / 512 / 4, top_v},
              {1033.75f, -1.5f, 1 + 0.75f / 512 / 4, top_v}});
  ExpectQuad(quads, 1, 0,
             {{1033.75f, 30.5f, 0.75f / 32 / 4, bottom_v},
              {1097.75f, 30.5f, 1 + 0.75f / 32 / 4, bottom_v},
              {1033.75f, -1.5f, 0.75f / 32 / 4, top_v},
              {1097.75f, -1.5f, 1 + 0.75f / 32 / 4, top_v}});
}

TEST(LayerVertices, TurnsAboutTheCentre) {
  ImagePayload picture{};
  picture.zoom_x = picture.zoom_y = 10000;
  picture.subpixel_x = picture.subpixel_y = 50;  // edges at 0 and 16
  picture.centre_x = picture.centre_y = 800;     // (8, 8), the middle
  LayerQuads quads;
  picture.rotation_z = 9000;  // a quarter turn takes (x, y) about the centre to (-y, x)
  ASSERT_TRUE(PrepareLayerQuads(PlacementOf(picture), OneTile(16, 16), 0, &quads));
  LayerVertex v[4];
  TileVertices(quads, 0, 0, v);
  const float want[4][2] = {
      {0, 0}, {0, 16}, {16, 0}, {16, 16}};  // from (0,16) (16,16) (0,0) (16,0)
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(v[i].x, want[i][0], 1e-4) << i;
    EXPECT_NEAR(v[i].y, want[i][1], 1e-4) << i;
  }
  // A pitch of 60 degrees foreshortens the heights to half, without perspective.
  picture.rotation_z = 0;
  picture.rotation_x = 6000;
  ASSERT_TRUE(PrepareLayerQuads(PlacementOf(picture), OneTile(16, 16), 0, &quads));
  TileVertices(quads, 0, 0, v);
  EXPECT_NEAR(v[0].y, 12, 1e-4);
  EXPECT_NEAR(v[2].y, 4, 1e-4);
  EXPECT_NEAR(v[1].x, 16, 1e-4);
}

TEST(LayerVertices, OutOfRangeLayersDrawNothing) {
  ImagePayload base{};
  base.zoom_x = base.zoom_y = 10000;
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    void (*change)(ImagePayload*);
  } cases[] = {
      {"position", [](ImagePayload* p) { p->subpixel_x = kHuge; }},
      {"negative position", [](ImagePayload* p) { p->subpixel_y = -kHuge; }},
      {"zoom", [](ImagePayload* p) { p->zoom_x = kHuge; }},
      {"zoom past the edge range", [](ImagePayload* p) { p->zoom_y = 1000000000; }},
      {"centre", [](ImagePayload* p) { p->centre_x = kHuge; }},
      {"infinite angle", [](ImagePayload* p) { p->rotation_z = HUGE_VALF; }},
      {"NaN angle", [](ImagePayload* p) { p->rotation_y = std::nanf(""); }},
      {"turned beyond the range",
       [](ImagePayload* p) {
         p->subpixel_x = 1600000000;  // 16e6 pixels, inside; turned half about 0 it is not
         p->rotation_z = 18000;
         p->centre_x = -1600000000;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImagePayload picture = base;
    c.change(&picture);
    LayerQuads quads;
    EXPECT_FALSE(PrepareLayerQuads(PlacementOf(picture), OneTile(256, 256), 0, &quads));
  }
  LayerQuads quads;
  TilePlan zero_width = OneTile(0, 16);
  EXPECT_FALSE(PrepareLayerQuads(PlacementOf(base), zero_width, 0, &quads));
  EXPECT_FALSE(PrepareLayerQuads(PlacementOf(base), TilePlan{}, 0, &quads));
  // An E-mote picture is drawn at the origin whatever its own placement says.
  ImagePayload emote = base;
  emote.kind = 2;
  emote.subpixel_x = emote.zoom_x = kHuge;
  emote.rotation_z = inf;
  ASSERT_TRUE(PrepareLayerQuads(PlacementOf(emote), OneTile(64, 64), 0, &quads));
  LayerVertex v[4];
  TileVertices(quads, 0, 0, v);
  EXPECT_EQ(v[1].x, 63.5f);
  EXPECT_EQ(v[1].y, 63.5f);
}

TEST(LayerVertices, ColourCarriesOpacityForModesThatReadIt) {
  EXPECT_EQ(LayerVertexColour(128, true, 0), 0x80808080u);
  EXPECT_EQ(LayerVertexColour(256, true, 100), 0xFFFFFFFFu);  // clamped to a byte
  EXPECT_EQ(LayerVertexColour(-3, true, 9), 0u);
  EXPECT_EQ(LayerVertexColour(200, false, 1), 0u);
  EXPECT_EQ(LayerVertexColour(128, true, 4), 0xFF000000u);
  EXPECT_EQ(LayerVertexColour(0, false, 15), 0xFF000000u);
}

}  // namespace
}  // namespace qv
