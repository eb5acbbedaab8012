// embed_bytes.cpp - turns a build-time data file into a C++ source holding
// its bytes: embed_bytes INPUT OUTPUT.cpp [ns::]NAME defines
//   const std::uint8_t NAME[N];   the file's bytes
//   const std::size_t NAMESize;   N
// in namespace ns. The one way the pack compiles data into a program (CMake:
// bbspack_embed in cmake/embed.cmake); every converter in tools/ writes plain
// bytes for it. An empty file is refused: no program embeds nothing.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: embed_bytes INPUT OUTPUT.cpp [NAMESPACE::]NAME\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed_bytes: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "embed_bytes: %s is empty\n", argv[1]);
    return 1;
  }
  std::string name = argv[3], ns;
  if (auto pos = name.rfind("::"); pos != std::string::npos) {
    ns = name.substr(0, pos);
    name = name.substr(pos + 2);
  }
  std::string input = argv[1];
  if (auto slash = input.rfind('/'); slash != std::string::npos) input = input.substr(slash + 1);
  const std::string size = std::to_string(bytes.size());
  std::string out = "// Generated from " + input + " by embed_bytes: edit the source, not this.\n";
  out += "#include <cstddef>\n#include <cstdint>\n\n";
  if (!ns.empty()) out += "namespace " + ns + " {\n\n";
  out += "extern const std::uint8_t " + name + "[" + size + "];\n";
  out += "extern const std::size_t " + name + "Size;\n";
  out += "const std::uint8_t " + name + "[" + size + "] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out += "\n   ";
    out += " " + std::to_string(bytes[i]) + ",";
  }
  out += "\n};\nconst std::size_t " + name + "Size = " + size + ";\n";
  if (!ns.empty()) out += "\n}  // namespace " + ns + "\n";
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  if (!file.flush()) {
    std::fprintf(stderr, "embed_bytes: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
