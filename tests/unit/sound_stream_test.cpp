// Streaming through the fake device: what the halves of a buffer receive, tick by tick, must be
// exactly what a straight decode of the file gives, cut at the loop points and repeated as asked,
// so that loops are click-free and nothing is lost or doubled at a half's edge.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/sound_commands.h"
#include "media/sound_wave.h"
#include "tests/unit/sound_fixture.h"
#include "tools/sound_samples.h"

namespace qv {
namespace {

struct Loop {
  int32_t start_ms = 0;
  int32_t loop_back_ms = 0;
  int32_t loop_end_ms = -1;  // -1: the length
  int32_t repeat = 0;
};

// What a sound should play: a silent lead-in for a negative start, the first pass from the start,
// further passes from the loop-back position (0 when it is at or past the loop end), then silence.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& pcm, int64_t bytes_per_second,
                               int64_t align, int64_t length_ms, Loop loop, size_t size) {
  auto bytes = [&](int64_t ms) { return ms * bytes_per_second / 1000 / align * align; };
  const int64_t loop_end = loop.loop_end_ms < 0 ? length_ms : loop.loop_end_ms;
  const int64_t end = std::min<int64_t>(bytes(loop_end), pcm.size());
  std::vector<uint8_t> out;
  if (loop.start_ms < 0) out.resize(bytes(-loop.start_ms), 0);
  auto pass = [&](int64_t from) { out.insert(out.end(), pcm.begin() + from, pcm.begin() + end); };
  pass(bytes(std::max(loop.start_ms, 0)));
  const int64_t back = loop.loop_back_ms >= loop_end ? 0 : bytes(loop.loop_back_ms);
  for (int32_t i = 1; (loop.repeat == 0 || i < loop.repeat) && out.size() < size; ++i) pass(back);
  out.resize(std::max(out.size(), size), 0);
  out.resize(size);
  return out;
}

class SoundStreaming : public SoundFixture {
 protected:
  // Opens, sets the loop, plays at once, and lets the play cursor run a quarter buffer per tick
  // until the sound ends by itself or `ticks` have passed. The bytes written to its buffer.
  std::vector<uint8_t> PlayThrough(ObjectNode* node, const std::string& file, Loop loop,
                                   int ticks) {
    EXPECT_EQ(Run(node, kSoundOpOpen, 0, file), 0);
    SoundRecord* record = Record(node);
    EXPECT_EQ(record->state, 1);
    if (loop.start_ms != 0) EXPECT_EQ(Run(node, kSoundOpSetStartPos, loop.start_ms), 0);
    if (loop.loop_back_ms != 0) EXPECT_EQ(Run(node, kSoundOpSetLoopStart, loop.loop_back_ms), 0);
    if (loop.loop_end_ms >= 0) EXPECT_EQ(Run(node, kSoundOpSetLoopEnd, loop.loop_end_ms), 0);
    record->pass_limit = loop.repeat;  // as the sound command writes it beside the repeat count
    EXPECT_EQ(Run(node, kSoundOpSetRepeat, loop.repeat), 0);
    EXPECT_EQ(Run(node, kSoundOpPlay, 0), 0);
    for (int i = 0; i < ticks && record->state != 0; ++i)
      EXPECT_EQ(Play(node, record->buffer_size / 4), 0);
    return gFakeSoundDevice.written.back();
  }
};

TEST_F(SoundStreaming, WaveHalvesEqualTheFileCutAtItsLoopPoints) {
  const std::vector<uint8_t> mono16 = CountingPcm(24000);  // 1.5 s of 16-bit 8 kHz mono
  const std::vector<uint8_t> odd8 = CountingPcm(13230);    // 1.2 s of 8-bit 11025 Hz mono
  AddFile("mono16.wav", MakeWave(mono16, 1, 8000, 16));
  AddFile("odd8.wav", MakeWave(odd8, 1, 11025, 8));
  struct Case {
    const char* file;
    Loop loop;
  } cases[] = {
      {"mono16.wav", {-500, 0, -1, 3}},     // silent lead-in, three passes
      {"mono16.wav", {250, 500, 1000, 2}},  // start, loop back and loop end inside the file
      {"mono16.wav", {0, 1200, 1000, 3}},   // loop back past the loop end: back to 0
      {"mono16.wav", {0, 100, -1, 0}},      // endless
      {"odd8.wav", {0, 0, -1, 3}},          // odd halves (5512 and 5513 bytes)
  };
  for (const Case& c : cases) {
    ObjectNode* node = MakeSound("s", 2);
    const std::vector<uint8_t>& pcm = c.file[0] == 'm' ? mono16 : odd8;
    const int64_t bps = c.file[0] == 'm' ? 16000 : 11025;
    const int64_t align = c.file[0] == 'm' ? 2 : 1;
    const std::vector<uint8_t> written = PlayThrough(node, c.file, c.loop, 40);
    SCOPED_TRACE(testing::Message()
                 << c.file << " start " << c.loop.start_ms << " repeat " << c.loop.repeat);
    const int64_t length = static_cast<int64_t>(pcm.size()) * 1000 / bps;
    EXPECT_EQ(written, Reference(pcm, bps, align, length, c.loop, written.size()));
    // A sound with a repeat count ends by itself after its passes; an endless one plays on.
    EXPECT_EQ(Record(node)->state == 0, c.loop.repeat != 0);
    if (c.loop.repeat != 0) {
      EXPECT_GT(written.size(), static_cast<size_t>(bps));  // the passes and a silent tail
      EXPECT_EQ(gFakeSoundDevice.buffers.size(), 0u);       // unloaded
    }
    Run(node, kSoundOpStop);
  }
}

TEST_F(SoundStreaming, OggHalvesEqualAStraightDecode) {
  const std::vector<uint8_t> ogg = EncodeOgg(44100, 2, 44100, 440.0);
  const std::vector<uint8_t> pcm = DecodeOgg(ogg);
  ASSERT_EQ(pcm.size(), 44100u * 4);
  AddFile("tone.ogg", ogg);
  const Loop loops[] = {{-500, 0, -1, 3}, {100, 200, 800, 2}, {0, 900, 500, 2}};
  for (const Loop& loop : loops) {
    ObjectNode* node = MakeSound("tone", 1);
    const std::vector<uint8_t> written = PlayThrough(node, "tone.ogg", loop, 40);
    SCOPED_TRACE(testing::Message() << "start " << loop.start_ms);
    EXPECT_EQ(Record(node)->length_ms, 1000);
    EXPECT_EQ(written, Reference(pcm, 176400, 4, 1000, loop, written.size()));
    EXPECT_EQ(Record(node)->state, 0);
  }
}

TEST_F(SoundStreaming, ALoopEndLoweredBelowTheDecodedPointEndsThePassAtTheNextFill) {
  const std::vector<uint8_t> pcm = CountingPcm(32000);  // 2 s of 16-bit 8 kHz mono
  AddFile("long.wav", MakeWave(pcm, 1, 8000, 16));
  ObjectNode* node = MakeSound("s", 2);
  PlayThrough(node, "long.wav", {0, 0, -1, 0}, 4);
  SoundRecord* record = Record(node);
  const int64_t decoded = record->decode_position;
  ASSERT_GT(decoded, 8000);
  ASSERT_EQ(Run(node, kSoundOpSetLoopEnd, 250), 0);  // 4000 bytes, long passed
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Play(node, record->buffer_size / 4), 0);
  std::vector<uint8_t> expected(pcm.begin(), pcm.begin() + decoded);
  while (expected.size() < gFakeSoundDevice.written[0].size())
    expected.insert(expected.end(), pcm.begin(), pcm.begin() + 4000);
  expected.resize(gFakeSoundDevice.written[0].size());
  EXPECT_EQ(gFakeSoundDevice.written[0], expected);
}

// A loop that holds no data at all once wrapped (loop end at the loop-back point) is a silent last
// pass, not a wrap repeated forever under the lock.
TEST_F(SoundStreaming, ALoopWithoutDataFallsSilentInsteadOfSpinning) {
  AddFile("a.wav", MakeWave(CountingPcm(16000), 1, 8000, 16));
  ObjectNode* node = MakeSound("s", 2);
  const std::vector<uint8_t> written = PlayThrough(node, "a.wav", {0, 0, 0, 0}, 6);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(std::count(written.begin(), written.end(), 0), static_cast<long>(written.size()));
}

TEST_F(SoundStreaming, ThePositionRunsFromANegativeStartAndThePassesAreCounted) {
  AddFile("a.wav", MakeWave(CountingPcm(16000), 1, 8000, 16));  // 1 s
  ObjectNode* node = MakeSound("s", 2);
  SoundRecord* record = Record(node);
  ASSERT_EQ(Run(node, kSoundOpOpen, 0, "a.wav"), 0);
  ASSERT_EQ(Run(node, kSoundOpSetStartPos, -500), 0);
  record->pass_limit = 2;
  ASSERT_EQ(Run(node, kSoundOpSetRepeat, 2), 0);
  ASSERT_EQ(Run(node, kSoundOpPlay, 0), 0);
  EXPECT_EQ(record->bytes_played * 1000 / record->bytes_per_second, -500);
  ASSERT_EQ(Play(node, 4000), 0);
  EXPECT_EQ(record->bytes_played * 1000 / record->bytes_per_second, -250);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(Play(node, 4000), 0);  // past the first pass's end
  EXPECT_EQ(record->passes, 1);
  for (int i = 0; i < 5 && record->state != 0; ++i) ASSERT_EQ(Play(node, 4000), 0);
  EXPECT_EQ(record->state, 0);
  EXPECT_EQ(record->passes, 0);
  // Played again (its file is still named), the sound plays its two passes again and ends.
  ASSERT_EQ(Run(node, kSoundOpPlay, 0), 0);
  EXPECT_EQ(record->state, 2);
  EXPECT_EQ(record->repeat, 2);
  for (int i = 0; i < 12 && record->state != 0; ++i) ASSERT_EQ(Play(node, 4000), 0);
  EXPECT_EQ(record->state, 0);
}

// A tick decodes its halves while a script holds the EngineLock, and what the decoding changed
// (the repeat count, a loop start reset at the wrap) shows only once the tick has finished.
TEST_F(SoundStreaming, HalvesDecodeWithoutTheLockAndTheirStateShowsWhenTheTickEnds) {
  const std::vector<uint8_t> pcm = CountingPcm(16000);  // 1 s of 16-bit 8 kHz mono
  AddFile("a.wav", MakeWave(pcm, 1, 8000, 16));
  ObjectNode* node = MakeSound("s", 2);
  SoundRecord* record = Record(node);
  ASSERT_EQ(Run(node, kSoundOpOpen, 0, "a.wav"), 0);
  ASSERT_EQ(Run(node, kSoundOpSetLoopEnd, 250), 0);  // every half wraps
  record->pass_limit = 5;
  ASSERT_EQ(Run(node, kSoundOpSetRepeat, 5), 0);
  ASSERT_EQ(Run(node, kSoundOpPlay, 0), 0);
  const int32_t repeat = record->repeat;
  // Set by the tick's own commands, then back to 0 at the wrap: it lies past the loop end.
  PostSoundCommand(node, kSoundOpSetLoopStart, "", 900);
  AdvanceFakeBuffer(record->sound_buffer, record->buffer_size / 2);  // the play tick filled both

  ASSERT_EQ(BeginSoundTick(), 0);
  std::mutex m;
  std::condition_variable changed;
  bool held = false, decoded = false;
  std::thread script([&] {
    std::lock_guard<std::mutex> engine(EngineLock);
    std::unique_lock<std::mutex> lock(m);
    held = true;
    changed.notify_all();
    // Far beyond a decode on any machine; a decode that waited for the lock fails below.
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return decoded; });
    held = false;
  });
  {
    std::unique_lock<std::mutex> lock(m);
    changed.wait(lock, [&] { return held; });
  }
  const int code = DecodeSoundTick();
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_TRUE(held) << "the decoding waited for the EngineLock";
    decoded = true;
  }
  changed.notify_all();
  script.join();
  ASSERT_EQ(code, 0);
  EXPECT_EQ(record->repeat, repeat);
  EXPECT_EQ(record->loop_back_ms, 900);
  FinishSoundTick();
  EXPECT_EQ(record->repeat, repeat - 1);
  EXPECT_EQ(record->loop_back_ms, 0);
  EXPECT_EQ(gFakeSoundDevice.written[0],
            Reference(pcm, 16000, 2, 1000, {0, 0, 250, 5}, gFakeSoundDevice.written[0].size()));
}

// Once the program stops a script may free a sound without waiting for its stop, at any step of
// the sound thread's way out. What the record holds is released once, only after a decode from
// it, and its device buffer before the device closes; a tick then writes nothing into the freed
// record or node. The address checker fails a test that frees early, twice or never.
TEST_F(SoundStreaming, ASoundFreedWhileTheProgramStopsIsReleasedOnceWhereNothingReadsIt) {
  AddFile("a.wav", MakeWave(CountingPcm(16000), 1, 8000, 16));
  AddFile("b.ogg", EncodeOgg(8000, 1, 8000, 440));
  enum Order {
    kWhileDecoding,  // a tick decodes its half outside the lock
    kBeforeATick,    // the thread slept; it ticks once more, its stop still in the ring
    kQuietened,      // a tick already set it idle, its buffers still held
    kBeforeTheEnd,   // the thread left its last tick and unloads every sound next
    kThreadEnded,    // the thread unloaded every sound on its way out
    kDeviceClosed,   // the device closed too
  };
  for (const char* file : {"a.wav", "b.ogg"}) {
    for (Order order :
         {kWhileDecoding, kBeforeATick, kQuietened, kBeforeTheEnd, kThreadEnded, kDeviceClosed}) {
      SCOPED_TRACE(std::string(file) + " order " + std::to_string(order));
      ObjectNode* node = MakeSound("s", file[0] == 'a' ? 2 : 1);
      ASSERT_EQ(Run(node, kSoundOpOpen, 0, file), 0);
      ASSERT_EQ(Run(node, kSoundOpPlay, 0), 0);
      AdvanceFakeBuffer(Record(node)->sound_buffer, Record(node)->buffer_size / 2);
      const std::vector<uint8_t>& written = gFakeSoundDevice.written.back();
      const size_t before = written.size();
      if (order == kWhileDecoding) ASSERT_EQ(BeginSoundTick(), 0);
      StopFlag = 1;
      if (order == kQuietened) {
        ASSERT_EQ(RunSoundTick(), 0);
        ASSERT_EQ(Record(node)->state, 0);
      }
      if (order == kThreadEnded) StopAllSounds();
      if (order == kDeviceClosed) ReleaseDirectSound();
      DeleteSoundNode(node);
      EXPECT_EQ(folder_->first_child, nullptr);
      if (order == kWhileDecoding) {
        EXPECT_EQ(DecodeSoundTick(), 0);
        EXPECT_GT(written.size(), before);  // the half went on into the buffer
        FinishSoundTick();
        EXPECT_TRUE(gFakeSoundDevice.buffers.empty()) << "released by the tick's end";
      }
      if (order == kBeforeATick) {
        ASSERT_EQ(RunSoundTick(), 0);
        EXPECT_TRUE(gFakeSoundDevice.buffers.empty()) << "released by the tick's end";
      }
      if (order == kBeforeTheEnd) {
        StopAllSounds();
        EXPECT_TRUE(gFakeSoundDevice.buffers.empty()) << "released as the thread ends";
      }
      ReleaseDirectSound();
      EXPECT_TRUE(gFakeSoundDevice.buffers.empty());
      EXPECT_EQ(gFakeSoundDevice.released_after_close, 0u);
      StopFlag = 0;
      OpenFakeSoundDevice();
    }
  }
}

TEST_F(SoundStreaming, RiffWalkBoundsEveryChunk) {
  const std::vector<uint8_t> good = MakeWave(CountingPcm(100), 2, 8000, 16);
  RiffWave wave;
  ASSERT_EQ(ParseRiffWave(good.data(), good.size(), &wave), 1);
  EXPECT_EQ(wave.data_size, 100u);
  EXPECT_EQ(wave.data, good.data() + 44);
  auto with = [&good](size_t at, uint32_t value) {
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < 4; ++i) bad.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
    return bad;
  };
  const std::vector<uint8_t> bad_cases[] = {
      with(0, 0x46464952u + 1),  // not RIFF
      with(40, 101),             // data runs past the image
      with(16, 0xFFFFFFF0u),     // fmt size runs past the image (and would wrap a 32-bit sum)
      with(16, 12),              // fmt too short
      with(32, 0x00100000),      // block align 0
      with(24, 0),               // rate 0
      with(4, 20),               // the RIFF size ends before the data chunk
  };
  for (const std::vector<uint8_t>& bad : bad_cases)
    EXPECT_EQ(ParseRiffWave(bad.data(), bad.size(), &wave), 0);
}

TEST_F(SoundStreaming, OpeningRefusesWhatItCannotPlayWithItsCode) {
  const std::vector<uint8_t> pcm = CountingPcm(1000);
  std::vector<uint8_t> chained = EncodeOgg(4410, 1, 44100, 440);
  const std::vector<uint8_t> second = EncodeOgg(4410, 1, 44100, 880);
  // A second stream needs its own serial number to be a chain; rewrite it in every page header.
  std::vector<uint8_t> relabelled = second;
  for (size_t at = 0; at + 27 <= relabelled.size();) {
    if (std::memcmp(&relabelled[at], "OggS", 4) != 0) break;
    StoreU32(&relabelled[at + 14], 2);
    const uint8_t segments = relabelled[at + 26];
    size_t body = 0;
    for (uint8_t i = 0; i < segments; ++i) body += relabelled[at + 27 + i];
    // The checksum covers the page with its field zeroed.
    StoreU32(&relabelled[at + 22], 0);
    uint32_t crc = 0;
    for (size_t i = 0; i < 27u + segments + body; ++i) {
      crc ^= static_cast<uint32_t>(relabelled[at + i]) << 24;
      for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    StoreU32(&relabelled[at + 22], crc);
    at += 27 + segments + body;
  }
  chained.insert(chained.end(), relabelled.begin(), relabelled.end());
  AddFile("chained.ogg", chained);
  AddFile("text.ogg", std::vector<uint8_t>(200, 'x'));
  AddFile("adpcm.wav", MakeWave(pcm, 1, 8000, 4, 2));
  const std::vector<uint8_t> good = MakeWave(pcm, 1, 8000, 16);
  AddFile("nodata.wav", std::vector<uint8_t>(good.begin(), good.begin() + 36));
  AddFile("aiff.wav", std::vector<uint8_t>{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'});
  AddFile("riff.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
  struct Case {
    const char* file;
    int8_t kind;
    int code;
  } cases[] = {
      {"chained.ogg", 1, -1045}, {"text.ogg", 1, -1030},  {"adpcm.wav", 2, -10200},
      {"nodata.wav", 2, -10080}, {"aiff.wav", 2, -10040}, {"riff.wav", 2, -10050},
      {"missing.wav", 2, -1020},
  };
  for (const Case& c : cases) {
    ObjectNode* node = MakeSound(c.file, c.kind);
    EXPECT_EQ(Run(node, kSoundOpOpen, 0, c.file), c.code) << c.file;
    gSoundSystem.ring->read = gSoundSystem.ring->write.load();  // drop the failed entry
    UnloadSound(Record(node));
  }
  char text[1024];
  FormatSoundError(-1045, text, sizeof text);
  EXPECT_STREQ(text, "複数曲連結OGGには対応していません。");
  FormatSoundError(-10200, text, sizeof text);
  EXPECT_EQ(std::string(text).rfind("エラー番号：10200\n\nサウンド関係で内部エラー", 0), 0u);
}

}  // namespace
}  // namespace qv
