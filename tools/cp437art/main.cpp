// cp437art - turns a UTF-8 art source with colour keys into a code page 437
// cell image, an ANSI file, a UTF-8 ANSI preview and/or a C++ array.
//
//   cp437art SOURCE [--cells OUT.bin] [--ansi OUT.ans] [--preview OUT.txt]
//                   [--cpp OUT.cpp --symbol ns::kName] [--clear]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/cp437art/art.h"

namespace {

bool WriteOut(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
  return static_cast<bool>(out);
}

int Usage() {
  std::fprintf(stderr,
               "usage: cp437art SOURCE [--cells OUT] [--ansi OUT] [--preview OUT] [--cpp OUT --symbol NAME] "
               "[--clear]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string source = argv[1], cells, ansi, preview, cpp, symbol;
  bool clear = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--cells") ok = next(cells);
    else if (arg == "--ansi") ok = next(ansi);
    else if (arg == "--preview") ok = next(preview);
    else if (arg == "--cpp") ok = next(cpp);
    else if (arg == "--symbol") ok = next(symbol);
    else if (arg == "--clear") clear = true;
    else ok = false;
    if (!ok) return Usage();
  }
  if (!cpp.empty() && symbol.empty()) return Usage();

  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cp437art: cannot read %s\n", source.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  cp437art::Picture picture;
  std::string error;
  if (!cp437art::ParseArt(text.str(), picture, error)) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  bool ok = true;
  if (!cells.empty()) ok &= WriteOut(cells, cp437art::CellImage(picture));
  if (!ansi.empty()) ok &= WriteOut(ansi, cp437art::AnsiFile(picture, false, clear));
  if (!preview.empty()) ok &= WriteOut(preview, cp437art::AnsiFile(picture, true, clear));
  if (!cpp.empty()) ok &= WriteOut(cpp, cp437art::CppSource(picture, symbol));
  if (!ok) {
    std::fprintf(stderr, "cp437art: cannot write the output\n");
    return 1;
  }
  return 0;
}
