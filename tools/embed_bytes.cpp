// embed_bytes.cpp - turns a build-time data file into a C++ source holding
// its bytes: embed_bytes INPUT OUTPUT.cpp NAME defines
// bbspack_data::NAME[] and bbspack_data::NAMESize.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: embed_bytes INPUT OUTPUT.cpp NAME\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed_bytes: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = argv[3];
  std::string out = "// Generated from " + std::string(argv[1]) + " by embed_bytes; do not edit.\n";
  out += "#include <cstddef>\n#include <cstdint>\n\nnamespace bbspack_data {\n";
  out += "extern const std::uint8_t " + name + "[];\nextern const std::size_t " + name + "Size;\n";
  out += "const std::uint8_t " + name + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out += "\n   ";
    out += " " + std::to_string(bytes[i]) + ",";
  }
  if (bytes.empty()) out += "0";
  out += "\n};\nconst std::size_t " + name + "Size = " + std::to_string(bytes.size()) + ";\n}  // namespace bbspack_data\n";
  std::ofstream file(argv[2], std::ios::binary);
  file << out;
  if (!file) {
    std::fprintf(stderr, "embed_bytes: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
