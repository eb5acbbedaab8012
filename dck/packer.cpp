// packer.cpp - mk-dck's prompts, checks and the archive writer.
#include "dck/packer.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/shortstring.h"
#include "dck/archive.h"
#include "dck/lzss/lzss.h"
#include "platform/host/clock.h"
#include "platform/host/file_streams.h"
#include "platform/host/files.h"
#include "platform/host/process.h"

namespace dck {

using platform::GetFileInfo;
using platform::InputFile;
using platform::OutputFile;
namespace {

// The board door's own directories: a page may not take their names.
// Sizes from here on would not fit the entry's signed 32-bit size field.
constexpr std::uint64_t kLargestFile = 0x7FFFFFFFull;

struct PackFile {
  std::string name;
  std::string path;
};

// One line naming the failed operation and the system's reason; ends the program.
[[noreturn]] void Fail(Console& console, const std::string& what, const std::string& path, common::IoError error,
                       bool writing) {
  console.Line();
  console.Line("error: " + what + " \"" + path + "\": " + error.message());
  platform::ExitProgram(platform::RunErrorFromErrno(error.code, writing));
}

std::string PathIn(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

}  // namespace

void RunPacker(Console& console) {
  console.ClearScreen();
  console.Line("Sitedeck packager v0.1\341");
  console.Line();

  console.Write("enter directory to pack: (\".\" for current): ");
  std::string directory;
  if (!console.ReadLine(directory, false) || directory.empty()) return;
  if (directory.size() > 1 && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
  else if (directory == "\\") directory.clear();

  const std::string before = platform::CurrentDirectory();
  if (directory.empty() || !platform::ChangeDirectory(directory)) {
    console.Line("packdir doesn't exist!");
    return;
  }
  // Back where the archive is to be written; a directory that cannot be
  // entered again would put it elsewhere.
  if (auto back = platform::ChangeDirectory(before); !back)
    Fail(console, "cannot return to", before, back.error(), false);

  console.Write("domain [8]: ");
  std::string domainLine;
  console.ReadLine(domainLine, true);
  const std::string domain = domainLine.substr(0, std::min(domainLine.size(), kDomainLength));
  // The door's own directories, in any letter case: the unpacker would refuse the archive.
  if (IsDoorDirectoryName(domain)) return;
  // The unpacker names a directory after the domain and enters it into the
  // page index: it refuses anything but a plain name, and an archive it
  // would refuse is not worth writing.
  if (!IsPlainDomain(domain)) {
    console.Line("invalid domain!");
    return;
  }

  console.Write("Description [50]: ");
  std::string descriptionLine;
  console.ReadLine(descriptionLine, true);

  PageArchiveHeader header;
  header.domain.assign(domain);
  header.description.assign(std::string_view(descriptionLine).substr(0, kDescriptionLength));
  const platform::CalendarDate today = platform::GetClock().Today();
  header.day = today.day;
  header.month = today.month;
  header.year = today.year;
  console.Line();

  // One listing, sorted by name, serves both the count and the packing, so
  // every build packs the same directory into the same bytes and the count
  // printed is the number of entries written.
  const std::string archiveName = common::Cp437ToUtf8(domain) + ".dck";  // file names are UTF-8
  auto listing = platform::ListDirectory(directory);
  if (!listing) Fail(console, "cannot list", directory, listing.error(), false);
  std::sort(listing->begin(), listing->end(),
            [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
  const auto oldArchive = GetFileInfo(archiveName);
  std::vector<PackFile> files;
  for (const auto& entry : *listing) {
    std::string path = PathIn(directory, entry.name);
    auto info = GetFileInfo(path);
    if (!info || !info->isRegular) continue;  // subdirectories, devices, dangling links
    if (oldArchive && oldArchive->isRegular && info->device == oldArchive->device && info->inode == oldArchive->inode) {
      continue;  // the archive about to be rewritten does not pack itself
    }
    if (entry.name.size() > kEntryNameLength) {
      console.Line("- skipping " + entry.name + ": names are at most 12 characters");
      continue;
    }
    if (info->size > kLargestFile) {
      console.Line("- skipping " + entry.name + ": files must be smaller than 2 GiB");
      continue;
    }
    files.push_back({entry.name, path});
  }
  if (files.empty()) {
    console.Write("no files found!");
    return;
  }
  console.Line("files found: " + std::to_string(files.size()));

  // Without its work areas the encoder would write every entry empty: an
  // archive that unpacks into empty pages is not written at all.
  if (!LzssStartup()) Fail(console, "cannot pack", archiveName, common::IoError{ENOMEM}, true);
  struct Shutdown {
    ~Shutdown() { LzssShutdown(); }
  } shutdown;

  // The archive replaces an old one of its name only once it is whole.
  OutputFile archive;
  // Stops with the report; the old archive stays as it was.
  auto check = [&](const common::Status& done, const char* what) {
    if (!done) Fail(console, what, archiveName, done.error(), true);
  };
  check(archive.CreateReplacing(archiveName), "cannot create");
  const auto headerBytes = EncodeHeader(header);
  check(archive.Write(headerBytes.data(), headerBytes.size()), "cannot write");

  for (const auto& file : files) {
    InputFile input;
    if (auto opened = input.Open(file.path); !opened) Fail(console, "cannot open", file.path, opened.error(), false);
    auto size = input.Size();
    if (!size) Fail(console, "cannot read", file.path, size.error(), false);
    std::uint64_t remainder = std::min(*size, kLargestFile);

    PageArchiveEntry entry;
    entry.name.assign(file.name);
    entry.packedSize = static_cast<std::int32_t>(remainder);  // provisional: the file's size
    auto entryStart = archive.Position();
    if (!entryStart) Fail(console, "cannot position in", archiveName, entryStart.error(), true);
    auto entryBytes = EncodeEntry(entry);
    check(archive.Write(entryBytes.data(), entryBytes.size()), "cannot write");
    auto dataStart = archive.Position();
    if (!dataStart) Fail(console, "cannot position in", archiveName, dataStart.error(), true);

    // The encoder sees exactly as many bytes as the file had when it was opened.
    LzssReadFn read = [&](std::uint8_t* buffer, std::uint16_t& count) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remainder, kLzssBlockSize));
      count = 0;
      if (want == 0) return;
      auto got = input.Read(buffer, want);
      if (!got) Fail(console, "cannot read", file.path, got.error(), false);
      remainder -= want;
      count = static_cast<std::uint16_t>(*got);
    };
    LzssWriteFn write = [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& result) {
      check(archive.Write(buffer, count), "cannot write");
      result = count;
    };
    LzssEncode(read, write);

    auto end = archive.Position();
    if (!end) Fail(console, "cannot position in", archiveName, end.error(), true);
    const std::uint64_t packed = *end - *dataStart;
    if (packed > kLargestFile) Fail(console, "too large to pack", file.path, common::IoError{EFBIG}, true);
    entry.packedSize = static_cast<std::int32_t>(packed);
    entryBytes = EncodeEntry(entry);
    check(archive.Seek(*entryStart), "cannot write");
    check(archive.Write(entryBytes.data(), entryBytes.size()), "cannot write");
    check(archive.Seek(*end), "cannot write");
    if (auto closed = input.Close(); !closed) Fail(console, "cannot close", file.path, closed.error(), false);
  }
  check(archive.Commit(), "cannot write");

  console.Line();
  console.Line("dck-file written \"" + common::LowerAscii(domain) + ".dck\", ready to be uploaded to Sitedeck.");
}

}  // namespace dck
