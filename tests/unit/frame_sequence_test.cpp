// Frame sequences as games use them: files written by the frame-sequence writer, loaded, shown,
// asked about and freed by scripts, every shown frame compared with libjpeg's own decode.
#include "graphics/codecs/frame_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "graphics/codecs/image_loader.h"
#include "script/variables.h"
#include "tests/unit/cg_script_fixture.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/image_files.h"
#include "tests/unit/sample_files.h"
#include "tools/frame_sequence_writer.h"

namespace qv {
namespace {

// A w x h picture of `components` samples per pixel, smooth enough that JPEG keeps it recognisable
// and different for every seed.
std::vector<uint8_t> TestJpeg(uint32_t width, uint32_t height, int components, uint32_t seed) {
  std::vector<uint8_t> samples;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        samples.push_back(static_cast<uint8_t>(seed * 40 + x * 9 + y * 13 + c * 70));
  return test::EncodeJpeg(width, height, components, samples);
}

// What the picture must hold after showing a frame: libjpeg's decode of the colours, and where the
// greyscale alpha picture (clipped to the frame) covers it, its samples as alpha.
struct Expected {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};

Expected ExpectedFrame(const FrameInput& frame) {
  Expected want;
  EXPECT_TRUE(test::ReferenceJpegPixels(frame.jpeg, &want.width, &want.height, &want.pixels));
  if (frame.alpha.empty()) return want;
  uint32_t alpha_width = 0, alpha_height = 0;
  std::vector<uint32_t> grey;
  EXPECT_TRUE(test::ReferenceJpegPixels(frame.alpha, &alpha_width, &alpha_height, &grey));
  for (uint32_t y = 0; y < std::min(want.height, alpha_height); ++y)
    for (uint32_t x = 0; x < std::min(want.width, alpha_width); ++x) {
      uint32_t& pixel = want.pixels[size_t{y} * want.width + x];
      pixel = (pixel & 0xFFFFFFu) | (grey[size_t{y} * alpha_width + x] & 0xFFu) << 24;
    }
  return want;
}

class FrameSequenceTest : public CgScriptFixture {
 protected:
  void TearDown() override {
    FailAllocationAfter(0);
    CgScriptFixture::TearDown();
  }
  void WriteSequence(const std::string& name, const std::vector<FrameInput>& frames,
                     uint32_t alpha_flag = 0, std::array<uint32_t, 3> values = {}) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(BuildFrameSequence(frames, alpha_flag, values, &file, &error)) << error;
    folder_.Write(name, file);
  }
  // The picture W0/p holds exactly `want`.
  void ExpectPicture(const Expected& want, const std::string& what) {
    const ImagePayload* image = Image("W0/p");
    ASSERT_TRUE(image && image->pixels) << what;
    ASSERT_EQ(image->width, static_cast<int32_t>(want.width)) << what;
    ASSERT_EQ(image->height, static_cast<int32_t>(want.height)) << what;
    int wrong = 0;
    for (uint32_t y = 0; y < want.height; ++y)
      for (uint32_t x = 0; x < want.width; ++x)
        wrong += Pixel(image, x, y) != want.pixels[size_t{y} * want.width + x];
    EXPECT_EQ(wrong, 0) << what;
  }
  const FrameSequence* Sequence() { return FrameSequenceOf(Image("W0/p")); }
};

// Frames of three sizes, shown by numbers below, inside and beyond the file's range: each shows
// the clamped frame at its own size, with alpha only where the file's flag is exactly 1.
TEST_F(FrameSequenceTest, FramesAreClampedAndEachShowsAtItsOwnSize) {
  const std::vector<FrameInput> frames = {
      {TestJpeg(6, 5, 3, 1), TestJpeg(6, 5, 1, 2)},
      {TestJpeg(9, 4, 3, 3), TestJpeg(12, 8, 1, 4)},  // a larger alpha is clipped
      {TestJpeg(3, 7, 1, 5), TestJpeg(2, 3, 1, 6)},   // a grey frame; a smaller alpha
  };
  WriteSequence("alpha.qfs", frames, 1);
  WriteSequence("flag2.qfs", frames, 2);
  WriteSequence("plain.qfs", {{frames[0].jpeg, {}}, {frames[1].jpeg, {}}});
  struct Case {
    const char* file;
    int frame;
    size_t shows;
    bool alpha;
  };
  const Case cases[] = {
      {"alpha.qfs", -1, 0, true}, {"alpha.qfs", 0, 0, true}, {"alpha.qfs", 1, 1, true},
      {"alpha.qfs", 3, 2, true},  {"alpha.qfs", 8, 2, true}, {"plain.qfs", 1, 1, false},
      {"plain.qfs", 7, 1, false},
  };
  std::string script = "cg(name = \"p\", file = \"\", order = 1)\n";
  for (const Case& c : cases)
    script += std::string("frame_sequence(name = \"p\", file = \"") + c.file +
              "\", frame = " + std::to_string(c.frame) + ")\nwait(frames = 1)\n";
  // A flag other than 1 still writes the alpha bytes, but the picture does not use them.
  script += "frame_sequence(name = \"p\", file = \"flag2.qfs\", frame = 0)\n";
  Run(script);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string what = std::string(c.file) + " frame " + std::to_string(c.frame);
    ASSERT_EQ(StopFlag.load(), 0) << what << ": " << gErrorReport.last_text;
    FrameInput frame = frames[c.shows];
    if (!c.alpha) frame.alpha.clear();
    ExpectPicture(ExpectedFrame(frame), what);
    EXPECT_EQ(Image("W0/p")->has_alpha, c.alpha ? 1 : 0) << what;
    Step();
  }
  ExpectPicture(ExpectedFrame(frames[0]), "flag 2");
  EXPECT_EQ(Image("W0/p")->has_alpha, 0);
}

// The info command writes the frame count and header values into integer and floating
// variables; without a sequence (never loaded, or freed) it writes 0, and a text variable is the
// wrong type. A freed picture keeps its last frame; a reload takes the new file.
TEST_F(FrameSequenceTest, InfoFreeAndReload) {
  const FrameInput a = {TestJpeg(4, 4, 3, 1), {}};
  const FrameInput b = {TestJpeg(5, 2, 3, 2), {}};
  WriteSequence("a.qfs", {a, a, a}, 0, {7, 800, 4000000000u});
  WriteSequence("b.qfs", {b}, 0, {1, 2, 3});
  Run("global int n[6] = -1\nglobal float f[2] = -1.0\nglobal string s = \"x\"\n"
      "cg(name = \"p\", file = \"\", order = 1)\n"
      "frame_sequence_info(name = \"p\", count = 1, out = n[0])\n"
      "frame_sequence(name = \"p\", file = \"a.qfs\", frame = 1)\n"
      "frame_sequence_info(name = \"p\", count = 1, out = n[1])\n"
      "frame_sequence_info(name = \"p\", value1 = 1, value3 = 1, out = n[2])\n"
      "frame_sequence_info(name = \"p\", value3 = 1, out = n[3])\n"
      "frame_sequence_info(name = \"p\", out = n[5])\n"
      "frame_sequence_info(name = \"p\", value2 = 1, out = f[0])\n"
      "frame_sequence_free(name = \"p\")\n"
      "frame_sequence(name = \"p\", frame = 0)\n"
      "frame_sequence_info(name = \"p\", count = 1, out = f[1])\n"
      "frame_sequence(name = \"p\", file = \"b.qfs\", frame = 0)\n"
      "frame_sequence_info(name = \"p\", value2 = 1, out = n[4])\n"
      "wait(frames = 1)\n"
      "frame_sequence_free(name = \"p\")\n"
      "frame_sequence_info(name = \"p\", count = 1, out = s)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const Variable* n = FindVariable(1000);
  const int64_t want[] = {0, 3, 7, 4000000000, 2, -1};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(n->ints[i], want[i]) << "n[" << i << "]";
  EXPECT_EQ(FindVariable(1001)->doubles[0], 800.0);
  EXPECT_EQ(FindVariable(1001)->doubles[1], 0.0);
  ExpectPicture(ExpectedFrame(b), "after the reload");
  Step();
  EXPECT_EQ(gErrorReport.last_number, kErrWrongVariableType);
  EXPECT_TRUE(StopFlag.load());
  EXPECT_STREQ(FindVariable(1002)->strings[0], "x");
}

// Bad data never reaches memory it does not own: a file whose tables or frames point outside it
// (also where a 32-bit sum would wrap) is refused with 104010, and the picture keeps the sequence
// it had. A file of no frames loads and shows nothing.
TEST_F(FrameSequenceTest, FilesPointingOutsideThemselvesAreRefusedAndTheOldSequenceStays) {
  const FrameInput a = {TestJpeg(4, 3, 3, 1), {}};
  WriteSequence("a.qfs", {a, a});
  WriteSequence("none.qfs", {});
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(BuildFrameSequence({a, a}, 0, {}, &good, &error));
  // Field at `at` (a u32) set to `value`, or the file cut to `cut` bytes.
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    size_t cut;
  };
  const uint32_t size = static_cast<uint32_t>(good.size());
  const Damage damages[] = {
      {"shorter than its header", 0, 0, 31},
      {"tables beyond the end", kFrameCountOffset, 0x15555556u, 0},  // 12n wraps in 32 bits
      {"frame beyond the end", 32 + 4, size - 10, 0},
      {"offset plus sizes wrap in 32 bits", 32 + 4, 0xFFFFFFF0u, 0},
      {"alpha beyond the end", 32 + 8 * 2 + 4, 1, 0},
      {"frame over the tables", 32, 40, 0},
      {"cut inside the last frame", 0, 0, good.size() - 1},
  };
  std::string script =
      "cg(name = \"p\", file = \"\", order = 1)\nframe_sequence(name = \"p\", file = "
      "\"a.qfs\")\nwait(frames = 1)\n";
  for (size_t i = 0; i < std::size(damages); ++i) {
    std::vector<uint8_t> file = good;
    const Damage& d = damages[i];
    if (d.cut)
      file.resize(d.cut);
    else
      test::PutU32(&file, d.at, d.value);
    folder_.Write("bad" + std::to_string(i) + ".qfs", file);
    // A refused load ends the task's turn: the next frame runs the next line.
    script +=
        "frame_sequence(name = \"p\", file = \"bad" + std::to_string(i) + ".qfs\", frame = 1)\n";
  }
  script += "frame_sequence(name = \"p\", file = \"none.qfs\", frame = 0)";
  Run(script);
  ASSERT_EQ(TakeReportedError(), "");
  const uint8_t* shown = Image("W0/p")->pixels;
  for (const Damage& d : damages) {
    Step();
    EXPECT_EQ(gErrorReport.last_number, kErrFileUnreadable) << d.what;
    EXPECT_TRUE(StopFlag.load()) << d.what;
    TakeReportedError();
    ASSERT_TRUE(Sequence()) << d.what;
    EXPECT_EQ(Sequence()->frame_count, 2u) << d.what;
    EXPECT_EQ(Image("W0/p")->pixels, shown) << d.what;  // nothing shown
  }
  Step();
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(Sequence()->frame_count, 0u);
  EXPECT_EQ(Image("W0/p")->pixels, shown);
}

// A frame libjpeg refuses is reported without ending the game and leaves the picture as it was;
// the kept decompressor goes on to decode the next frame. A frame taller than the picture limit is
// refused before anything is decoded.
TEST_F(FrameSequenceTest, AFrameThatFailsLeavesThePictureAndTheNextFrameDecodes) {
  const FrameInput good = {TestJpeg(5, 4, 3, 1), {}};
  const FrameInput other = {TestJpeg(3, 6, 3, 2), {}};
  FrameInput truncated = {TestJpeg(8, 8, 3, 3), {}};
  truncated.jpeg.resize(truncated.jpeg.size() / 2);
  FrameInput bad_alpha = {TestJpeg(4, 4, 3, 4), TestJpeg(4, 4, 1, 5)};
  bad_alpha.alpha.resize(bad_alpha.alpha.size() - 40);
  const FrameInput tall = {TestJpeg(1, 8193, 1, 6), {}};
  WriteSequence("s.qfs", {good, truncated, other, bad_alpha, tall, {{1, 2, 3}, {}}}, 1);
  HeadlessLogCapture log;
  Run("cg(name = \"p\", file = \"\", order = 1)\nframe_sequence(name = \"p\", file = \"s.qfs\", "
      "frame = "
      "0)\n"
      "wait(frames = 1)\nframe_sequence(name = \"p\", frame = 1)\n"
      "wait(frames = 1)\nframe_sequence(name = \"p\", frame = 2)\n"
      "wait(frames = 1)\nframe_sequence(name = \"p\", frame = 3)\n"
      "wait(frames = 1)\nframe_sequence(name = \"p\", frame = 5)\n"
      "wait(frames = 1)\nframe_sequence(name = \"p\", frame = 4)");
  ExpectPicture(ExpectedFrame(good), "frame 0");
  Step();
  EXPECT_EQ(gErrorReport.last_number, kErrJpegLoad);
  EXPECT_NE(TakeReportedError().find("(not fatal)"), std::string::npos);
  ExpectPicture(ExpectedFrame(good), "after the truncated frame");
  for (int step = 0; step < 3; ++step) {
    Step();
    ExpectPicture(ExpectedFrame(other), "frame 2, then the frames that fail after it");
    if (step > 0) EXPECT_EQ(gErrorReport.last_number, kErrJpegLoad);
    TakeReportedError();
  }
  Step();
  EXPECT_EQ(gErrorReport.last_number, kErrOutOfMemory);
  EXPECT_TRUE(StopFlag.load());
  EXPECT_NE(log.Read().find("X=1, Y=8193"), std::string::npos) << log.Read();
  ExpectPicture(ExpectedFrame(other), "after the tall frame");
}

#ifdef QV_FUZZ_CORPUS
// The kept progressive JPEGs whose scans cost far more than their bytes, as frames and as an
// alpha picture, at the real picture limits: each frame is refused with the JPEG loader's number
// and the picture shown before stays.
TEST_F(FrameSequenceTest, KeptSlowProgressiveFramesAreRefusedAndThePictureStays) {
  const std::string corpus = std::string(QV_FUZZ_CORPUS) + "/fuzz_jpeg_decoder/";
  const FrameInput good = {TestJpeg(5, 4, 3, 1), {}};
  const std::vector<uint8_t> refinements =
      test::ReadBytes(corpus + "progressive_refinement_only.jpg");
  const std::vector<uint8_t> repeated = test::ReadBytes(corpus + "progressive_repeated_scans.jpg");
  const std::vector<uint8_t> small = test::ReadBytes(corpus + "progressive_small_repeated.jpg");
  WriteSequence("s.qfs",
                {good, {refinements, {}}, {repeated, {}}, {small, {}}, {good.jpeg, small}}, 1);
  std::string script = "cg(name = \"p\", file = \"\", order = 1)\n"
                       "frame_sequence(name = \"p\", file = \"s.qfs\", frame = 0)\n";
  for (int frame = 1; frame <= 4; ++frame)
    script += "wait(frames = 1)\nframe_sequence(name = \"p\", frame = " +
              std::to_string(frame) + ")\n";
  Run(script);
  ExpectPicture(ExpectedFrame(good), "frame 0");
  for (int frame = 1; frame <= 4; ++frame) {
    Step();
    EXPECT_EQ(gErrorReport.last_number, kErrJpegLoad) << frame;
    EXPECT_NE(TakeReportedError().find("(not fatal)"), std::string::npos) << frame;
    ExpectPicture(ExpectedFrame(good), "frame " + std::to_string(frame));
  }
}
#endif

// Missing objects and files are reported by number: a file no source has gives 104060 and then
// 104010, and the picture has no sequence. A record that cannot be had is 100010; the file image
// is freed and the sequence the picture had stays.
TEST_F(FrameSequenceTest, MissingObjectsFilesAndMemoryAreReported) {
  const FrameInput a = {TestJpeg(2, 2, 3, 1), {}};
  WriteSequence("a.qfs", {a});
  for (const char* line :
       {"frame_sequence(name = \"ghost\", frame = 0)", "frame_sequence_free(name = \"ghost\")",
        "global int n = 0\nframe_sequence_info(name = \"ghost\", count = 1, out = n)",
        "frame_sequence(number = 3, frame = 0)"}) {
    Restart();
    Run(line);
    EXPECT_EQ(gErrorReport.last_number, kErrObjectNotFound) << line;
    EXPECT_TRUE(StopFlag.load()) << line;
  }
  Restart();
  {
    HeadlessLogCapture log;
    Run("cg(name = \"p\", file = \"\", order = 1)\nframe_sequence(name = \"p\", file = "
        "\"Nowhere/Gone.QFS\")");
    const std::string text = log.Read();
    const size_t missing = text.find("number=104060");
    EXPECT_NE(missing, std::string::npos) << text;
    EXPECT_NE(text.find("number=104010", missing), std::string::npos) << text;
    EXPECT_NE(text.find("nowhere\\\\gone.qfs"), std::string::npos) << text;
    EXPECT_FALSE(Sequence());
  }
  Restart();
  Run("cg(name = \"p\", file = \"\", order = 1)\nframe_sequence(name = \"p\", file = \"a.qfs\")");
  ASSERT_TRUE(Sequence());
  const FrameSequence* kept = Sequence();
  WriteSequence("b.qfs", {a, a, a});
  FailAllocationAfter(1);
  EXPECT_EQ(LoadFrameSequence(Node("W0/p"), "b.qfs"), -1);
  FailAllocationAfter(0);
  EXPECT_EQ(gErrorReport.last_number, kErrOutOfMemory);
  EXPECT_EQ(Sequence(), kept);
  EXPECT_EQ(Sequence()->frame_count, 1u);
}

TEST(FrameSequenceFormat, StreamsAreScrambledBySixteenBytePattern) {
  // The stored pattern: every file written so far depends on these bytes.
  std::vector<uint8_t> stream(37, 0);
  ScrambleFrameBytes(stream.data(), stream.size());
  for (size_t i = 0; i < stream.size(); ++i)
    EXPECT_EQ(stream[i], static_cast<uint8_t>(0x5C + i % 16)) << i;
  ScrambleFrameBytes(stream.data(), stream.size());
  EXPECT_EQ(stream, std::vector<uint8_t>(37, 0));
}

#ifndef _WIN32
// libjpeg-turbo's own test pictures, with its BMP samples turned into JPEGs of other sizes, in
// one sequence: every frame shown is libjpeg's decode of it; the 12-bit picture, which an 8-bit
// libjpeg refuses, leaves the frame before it.
TEST_F(FrameSequenceTest, LibjpegTestPicturesShowAsLibjpegDecodesThem) {
  const std::string folder = test::LibjpegSource() + "/testimages";
  std::vector<std::string> files = test::FilesIn(folder, ".jpg");
  if (files.empty()) GTEST_SKIP() << "no libjpeg-turbo samples in " << folder;
  std::vector<FrameInput> frames;
  for (const std::string& path : files) frames.push_back({test::ReadBytes(path), {}});
  for (const std::string& path : test::FilesIn(folder, ".bmp")) {
    ObjectNode holder{};
    ImagePayload* image = NewImagePayload(&holder);
    const std::vector<uint8_t> bmp = test::ReadBytes(path);
    ASSERT_EQ(DecodeBmp(bmp.data(), bmp.size(), image, "sample.bmp"), 0) << path;
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < size_t{static_cast<uint32_t>(image->width)} * image->height; ++i)
      for (int c = 2; c >= 0; --c) rgb.push_back(image->pixels[4 * i + c]);
    frames.push_back({test::EncodeJpeg(image->width, image->height, 3, rgb), {}});
    FreeImagePayload(image);
  }
  WriteSequence("samples.qfs", frames);
  std::string script =
      "cg(name = \"p\", file = \"\", order = 1)\nframe_sequence(name = \"p\", file = "
      "\"samples.qfs\")\n";
  for (size_t i = 0; i < frames.size(); ++i)
    script += "frame_sequence(name = \"p\", frame = " + std::to_string(i) + ")\nwait(frames = 1)\n";
  Run(script);
  Expected shown;
  int refused = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string what = "frame " + std::to_string(i);
    Expected want;
    if (test::ReferenceJpegPixels(frames[i].jpeg, &want.width, &want.height, &want.pixels)) {
      shown = want;
      EXPECT_EQ(TakeReportedError(), "") << what;
    } else {
      ++refused;
      EXPECT_EQ(gErrorReport.last_number, kErrJpegLoad) << what;
      EXPECT_NE(TakeReportedError().find("(not fatal)"), std::string::npos) << what;
    }
    ExpectPicture(shown, what);
    Step();
  }
  EXPECT_EQ(refused, 1);  // testorig12.jpg
}
#endif

}  // namespace
}  // namespace qv
