// The demo's sounds, made when the demo is built: "bgm.ogg", a soft chord that swells and settles
// over four seconds and loops without a seam, and "chime.wav", a short bell-like tone.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sound_samples.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qvdemosounds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  constexpr long kRate = 44100;
  constexpr uint32_t kLoopFrames = kRate * 4;
  // Whole periods of every partial fit the loop, so its end meets its start.
  const double chord[] = {220.0, 277.5, 330.0, 440.0};
  const std::vector<uint8_t> bgm =
      qv::EncodeOggSamples(kLoopFrames, 2, kRate, [&chord](uint32_t frame, int channel) {
        const double t = static_cast<double>(frame) / kRate;
        const double swell = 0.6 + 0.4 * std::sin(kTwoPi * t / 4.0);
        double v = 0;
        for (int i = 0; i < 4; ++i)
          v += std::sin(kTwoPi * chord[i] * t + channel * 0.5 * i) / (i + 2);
        return 0.35 * swell * v;
      });
  std::vector<uint8_t> chime;
  const uint32_t chime_frames = kRate * 6 / 10;
  for (uint32_t i = 0; i < chime_frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = 0.5 * std::exp(-6 * t) *
                     (std::sin(kTwoPi * 1318.5 * t) + 0.4 * std::sin(kTwoPi * 2637.0 * t));
    qv::PutU16(&chime, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
  }
  if (!WriteFile(folder + "/bgm.ogg", bgm) ||
      !WriteFile(folder + "/chime.wav", qv::MakeWave(chime, 1, kRate, 16))) {
    std::fprintf(stderr, "qvdemosounds: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
