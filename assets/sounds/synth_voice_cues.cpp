// Synthesises the voice room's six cues as 16-bit mono WAV files into the folder
// given as the only argument. Run by the build; the sounds are not kept in git.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// One tone from f0 to f1 Hz, with a short attack and a smooth decay.
struct Note {
  double f0;
  double f1;
  double seconds;
  double gapAfter;
};

std::vector<double> render(const std::vector<Note>& notes, double level) {
  std::vector<double> out;
  for (const Note& note : notes) {
    const int count = static_cast<int>(note.seconds * kRate);
    const int attack = kRate / 200;  // 5 ms: no click at the start
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / count;
      const double frequency = note.f0 + (note.f1 - note.f0) * t;
      phase += 2.0 * kPi * frequency / kRate;
      const double rise = i < attack ? static_cast<double>(i) / attack : 1.0;
      const double fall = std::pow(1.0 - t, 1.6);
      // A soft octave above gives the tone some body.
      const double wave = std::sin(phase) + 0.25 * std::sin(2.0 * phase);
      out.push_back(level * rise * fall * wave / 1.25);
    }
    out.insert(out.end(), static_cast<std::size_t>(note.gapAfter * kRate), 0.0);
  }
  out.insert(out.end(), kRate / 100, 0.0);  // 10 ms of silence to end on
  return out;
}

void put16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool writeWav(const std::string& path, const std::vector<double>& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + dataBytes);
  out.write("WAVE", 4);
  out.write("fmt ", 4);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, dataBytes);
  for (double s : samples) {
    const double clipped = s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s);
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767))));
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 1;
  }
  const std::string folder = argv[1];
  struct Cue {
    const char* file;
    std::vector<Note> notes;
    double level;
  };
  // Joining rises, leaving falls; the microphone glides, deafening steps.
  const Cue cues[] = {
      {"join.wav", {{523.25, 523.25, 0.09, 0.02}, {783.99, 783.99, 0.16, 0.0}}, 0.45},
      {"leave.wav", {{783.99, 783.99, 0.09, 0.02}, {523.25, 523.25, 0.16, 0.0}}, 0.45},
      {"mic_on.wav", {{620.0, 930.0, 0.11, 0.0}}, 0.4},
      {"mic_off.wav", {{930.0, 620.0, 0.11, 0.0}}, 0.4},
      {"deafen_on.wav", {{440.0, 440.0, 0.07, 0.03}, {329.63, 329.63, 0.09, 0.0}}, 0.45},
      {"deafen_off.wav", {{329.63, 329.63, 0.07, 0.03}, {440.0, 440.0, 0.09, 0.0}}, 0.45},
  };
  for (const Cue& cue : cues) {
    const std::string path = folder + "/" + cue.file;
    if (!writeWav(path, render(cue.notes, cue.level))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
