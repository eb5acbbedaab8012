// hscwav - renders an HSC song to a 44.1 kHz 16-bit stereo WAV file with the
// music kit's player, level layer and Nuked OPL, for listening and checks.
//
//   hscwav OUT.wav [SECONDS] [--song FILE.hsc] [--solo CHANNEL] [--fade-at SECONDS]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "infoview/data/song/song.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "platform/pc/music_engine.h"

namespace {

constexpr int kRate = 44100;

// Writes the lowest byte first on any host: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string WavFile(const std::vector<std::int16_t>& samples) {
  auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
  // header, then the samples.
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 2, 2);  // stereo
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 4, 4);  // bytes a second
  PutLe(out, 4, 2);          // bytes a frame
  PutLe(out, 16, 2);         // bits a sample
  out += "data";
  PutLe(out, dataBytes, 4);
  for (std::int16_t s : samples) PutLe(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "Usage: hscwav OUT.wav [SECONDS] [--song FILE.hsc] [--solo CHANNEL] "
               "[--fade-at SECONDS]\n"
               "Renders the readers' song (default 60 seconds) as 44.1 kHz 16-bit stereo.\n");
  platform::ExitProgram(2);
}

// Takes the whole argument or ends in Usage; !(value > 0) also turns away NaN. The cap of 3600
// seconds keeps the data at 635,040,000 bytes or less, within the header's 32-bit sizes.
double ParseSeconds(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value > 0) || value > 3600) Usage();
  return value;
}

// Parses the options, loads the song, renders all of it into memory, then measures and writes it.
// The output file is not touched until rendering is done, so a bad option or song leaves it as it
// was.
void Run(int argc, char** argv) {
  if (argc < 2) Usage();
  std::string outPath = argv[1];
  double seconds = 60;
  double fadeAt = -1;
  int solo = 0;
  std::string songPath;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--song" && i + 1 < argc) {
      songPath = argv[++i];
    } else if (arg == "--solo" && i + 1 < argc) {
      solo = std::atoi(argv[++i]);
      if (solo < 1 || solo > 9) Usage();
    } else if (arg == "--fade-at" && i + 1 < argc) {
      fadeAt = ParseSeconds(argv[++i]);
    } else if (i == 2 && arg[0] != '-') {
      seconds = ParseSeconds(argv[i]);
    } else {
      Usage();
    }
  }

  // Owns the bytes that song points into when --song is given, so it must live until the engine is
  // finished with them.
  std::string songFile;
  std::span<const std::uint8_t> song = infoview::EmbeddedSong();
  if (!songPath.empty()) {
    auto bytes = platform::ReadFile(songPath);
    if (!bytes) {
      std::fprintf(stderr, "hscwav: cannot read %s\n", songPath.c_str());
      platform::ExitProgram(1);
    }
    songFile = std::move(*bytes);
    song = {reinterpret_cast<const std::uint8_t*>(songFile.data()), songFile.size()};
  }

  platform::MusicEngine engine(kRate, true);
  if (!engine.Load(song)) {
    std::fprintf(stderr, "hscwav: the HSC player does not accept this module\n");
    platform::ExitProgram(1);
  }
  // One bit a channel, counted from 1 on the command line: --solo 3 gives the mask 0x004. Without
  // --solo the mask is left alone.
  if (solo) engine.Opl().SetAudibleChannels(static_cast<std::uint16_t>(1u << (solo - 1)));

  auto frames = static_cast<std::size_t>(seconds * kRate);
  // With no --fade-at this equals frames, which the loop never reaches, so no fade starts.
  auto fadeFrame = fadeAt < 0 ? frames : static_cast<std::size_t>(fadeAt * kRate);
  std::vector<std::int16_t> samples(frames * 2);
  constexpr std::size_t kChunk = 512;
  for (std::size_t done = 0; done < frames;) {
    if (done >= fadeFrame && !engine.Opl().Fading()) engine.FadeOut();
    std::size_t n = std::min(kChunk, frames - done);
    // Ends a chunk exactly on the fade frame. With --fade-at 1, 86 full chunks reach frame 44032
    // and the next is cut to 68, so the fade starts at 44100.
    if (done < fadeFrame) n = std::min(n, fadeFrame - done);
    engine.Render(samples.data() + 2 * done, n, true);
    done += n;
  }

  double sumSquares = 0;
  int peak = 0;
  for (std::int16_t s : samples) {
    sumSquares += static_cast<double>(s) * s;
    // Taken as an int because the magnitude of -32768 does not fit in 16 bits; the peak can
    // therefore read 32768.
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  // A length under one frame leaves no samples, and the test avoids dividing by zero.
  double rms = samples.empty() ? 0 : std::sqrt(sumSquares / static_cast<double>(samples.size()));
  if (!platform::WriteFileAtomic(outPath, WavFile(samples))) {
    std::fprintf(stderr, "hscwav: cannot write %s\n", outPath.c_str());
    platform::ExitProgram(1);
  }
  std::printf("%s: %.1f s, %llu ticks, peak %d, RMS %.0f (of 32767)\n", outPath.c_str(), seconds,
              static_cast<unsigned long long>(engine.TickCount()), peak, rms);
}

}  // namespace

int main(int argc, char** argv) {
  return platform::RunMain([&] { Run(argc, argv); });
}
