// cp437art - turns an editable UTF-8 art source into code page 437 bytes:
// cell images, the readers' screen image, ANSI files, a UTF-8 ANSI preview
// and/or the door kit's ANSI forms. The source syntaxes are described in
// art.h; the build embeds the bytes with bbspack_embed (cmake/embed.cmake).
//
//   cp437art [--syntax keys|paint|markup|title] SOURCE [--exact-rows N]
//            [--cells OUT] [--chars OUT] [--image OUT] [--ansi OUT]
//            [--ansi-rows OUT] [--preview OUT] [--door-ansi OUT] [--door-ansi-lines OUT] [--clear]
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cp437art/art.h"

namespace {

// A failed open leaves the stream in its failed state, so the single check at the end covers
// opening, writing and flushing. The flush has to come before the check, because a full disk may
// only show once the buffered bytes go out. Binary mode keeps CR LF pairs and cell bytes of value
// 10 as they are on Windows.
bool WriteOut(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  return static_cast<bool>(out.flush());
}

int Usage() {
  std::fprintf(stderr,
               "usage: cp437art [--syntax keys|paint|markup|title] SOURCE [--exact-rows N] [--cells OUT] "
               "[--chars OUT] [--image OUT] [--ansi OUT] [--ansi-rows OUT] [--preview OUT] "
               "[--door-ansi OUT] [--door-ansi-lines OUT] [--clear]\n");
  return 2;
}

}  // namespace

// The exit status is 2 for a bad command line, 1 when reading, parsing or writing fails, and 0 on
// success, so a build step can stop on any nonzero value.
int main(int argc, char** argv) {
  std::string syntax = "keys", source, cells, chars, image, ansi, ansiRows, preview, doorAnsi, doorLines, exactRows;
  bool clear = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i past the value, so the loop does not see it again as an option. The value is taken
    // whatever it looks like, even with a leading dash; only a missing one fails.
    auto next = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--syntax") ok = next(syntax);
    else if (arg == "--exact-rows") ok = next(exactRows);
    else if (arg == "--cells") ok = next(cells);
    else if (arg == "--chars") ok = next(chars);
    else if (arg == "--image") ok = next(image);
    else if (arg == "--ansi") ok = next(ansi);
    else if (arg == "--ansi-rows") ok = next(ansiRows);
    else if (arg == "--preview") ok = next(preview);
    else if (arg == "--door-ansi") ok = next(doorAnsi);
    else if (arg == "--door-ansi-lines") ok = next(doorLines);
    else if (arg == "--clear") clear = true;
    else if (source.empty() && !arg.empty() && arg[0] != '-') source = arg;
    else ok = false;
    if (!ok) return Usage();
  }
  if (source.empty()) return Usage();
  // The four front ends share one signature, so the syntax is settled here and an unknown name
  // ends in the usage text before the source is opened.
  bool (*parse)(const std::string&, cp437art::Picture&, std::string&) = nullptr;
  if (syntax == "keys") parse = cp437art::ParseArt;
  else if (syntax == "paint") parse = cp437art::ParsePaintArt;
  else if (syntax == "markup") parse = cp437art::ParseMarkupArt;
  else if (syntax == "title") parse = cp437art::ParseTitle;
  else return Usage();

  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cp437art: cannot read %s\n", source.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  cp437art::Picture picture;
  std::string error, imageBytes;
  bool parsed = parse(text.str(), picture, error);
  // The row count is compared as text: "25" matches 25 rows, "025" does not. An empty string means
  // the option was not given.
  if (parsed && !exactRows.empty() && std::to_string(picture.rows) != exactRows) {
    error = "the source has " + std::to_string(picture.rows) + " rows, " + exactRows + " wanted";
    parsed = false;
  }
  // The reader image is the one output that can be refused, so it is built before anything is
  // written. A picture too large for it leaves all the output files untouched.
  if (parsed && !image.empty()) parsed = cp437art::ReaderImage(picture, imageBytes, error);
  if (!parsed) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  // The option can only switch clearing on; a source that asks for it keeps it without the option.
  picture.clear = picture.clear || clear;
  bool ok = true;
  // The &= operator evaluates its right side even after a failure, so one unwritable file does not
  // keep the remaining outputs from being written.
  if (!cells.empty()) ok &= WriteOut(cells, cp437art::CellImage(picture));
  if (!chars.empty()) ok &= WriteOut(chars, cp437art::CharBytes(picture));
  if (!image.empty()) ok &= WriteOut(image, imageBytes);
  if (!ansi.empty()) ok &= WriteOut(ansi, cp437art::AnsiFile(picture, false));
  if (!ansiRows.empty()) ok &= WriteOut(ansiRows, cp437art::RowsAnsiFile(picture));
  if (!preview.empty()) ok &= WriteOut(preview, cp437art::AnsiFile(picture, true));
  if (!doorAnsi.empty()) ok &= WriteOut(doorAnsi, cp437art::DoorAnsi(picture));
  if (!doorLines.empty()) ok &= WriteOut(doorLines, cp437art::DoorAnsiLines(picture));
  if (!ok) {
    std::fprintf(stderr, "cp437art: cannot write the output\n");
    return 1;
  }
  return 0;
}
