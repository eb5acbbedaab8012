// unpacker.cpp - un-dck: archive check, page directory, extraction, page index.
#include "dck/unpacker.h"

#include <cerrno>

#include "common/shortstring.h"
#include "dck/archive.h"
#include "dck/lzss/lzss.h"
#include "dck/page_index.h"
#include "platform/file_streams.h"
#include "platform/files.h"

namespace dck {

using platform::FileInfo;
using platform::GetFileInfo;
using platform::InputFile;
using platform::OutputFile;
using platform::PageDirectory;
namespace {

constexpr const char* kNotAnArchive = "- the specified file is not a DCK archive";

// The page's start file as the door reads it: DOMAIN\MAIN.HTM when the page
// has one, DOMAIN\INDEX.HTM otherwise.
std::string ChooseStartPage(const std::string& pageDirectory, const std::string& domain) {
  bool hasMain = false;
  if (auto found = platform::FindFile(platform::JoinPath(pageDirectory, "MAIN.HTM"))) {
    InputFile probe;
    hasMain = probe.Open(*found);
  }
  return common::UpperAscii(domain + (hasMain ? "\\MAIN.HTM" : "\\INDEX.HTM"));
}

}  // namespace

bool UpdatePageIndex(const std::string& indexPath, std::string_view startPage, std::string_view description) {
  // Two nodes unpacking at once would each read the old index and the later
  // write would drop the earlier page: one read-modify-write at a time.
  platform::FileLock lock(indexPath);
  const std::string backup = platform::DirectoryOf(indexPath) + "index.bak";
  std::string old;
  if (auto data = platform::ReadFile(indexPath)) {
    old = std::move(*data);
  } else if (errno != ENOENT) {
    return false;  // there is an index but it cannot be read: leave it alone
  }
  if (!platform::WriteFileAtomic(backup, old)) return false;
  return platform::WriteFileAtomic(indexPath, RewritePageIndex(old, startPage, description));
}

void RunUnpacker(const std::vector<std::string>& args, Console& console) {
  console.Line("Sitedeck Unpacker v0.01\341");
  if (args.size() < 2) {
    console.Line("usage: UN-DCK.EXE [pagefile] [indexfile]");
    return;
  }
  const std::string& archivePath = args[0];
  const std::string& indexPath = args[1];

  InputFile archive;
  const auto found = platform::FindFile(archivePath);  // DOS names: any case
  if (!found || !archive.Open(*found)) {
    console.Line("Source file not found");
    return;
  }
  console.Line("\376 processing archive " + common::UpperAscii(archivePath));

  PageArchiveReader reader([&archive](std::uint8_t* buffer, std::size_t n) -> std::size_t {
    return archive.Read(buffer, n).value_or(0);  // a read error ends the archive
  });
  const auto header = reader.ReadHeader();
  std::string base = platform::ProgramDirectory();
  if (!base.empty() && base.back() != platform::kPathSeparator) base.push_back(platform::kPathSeparator);
  const std::string domain = header ? header->domain.str() : std::string();
  const std::string pageDirectory = base + domain;
  // The domain names a directory: only a plain name, and never a link that
  // would lead the files somewhere else.
  if (!header || !IsPlainName(domain) || PageDirectory::IsLink(pageDirectory)) {
    console.Line(kNotAnArchive);
    return;
  }

  PageDirectory directory;
  auto opened = directory.Open(pageDirectory);
  if (opened == PageDirectory::OpenResult::kRefused) {
    console.Line(kNotAnArchive);
    return;
  }
  directory.DeleteRegularFiles();

  LzssStartup();
  while (auto entry = reader.NextEntry()) {
    const std::string name = entry->name.str();
    if (!IsPlainName(name)) continue;  // its data is skipped with the next entry
    console.Line("- deflating " + common::UpperAscii(pageDirectory + "/" + name));
    OutputFile file;
    if (!directory.CreateFile(name, file)) continue;
    bool writing = true;
    LzssDecode([&reader](std::uint8_t* buffer, std::uint16_t& count) { reader.ReadData(buffer, count); },
               [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& result) {
                 // A file that cannot be written is not reported; the rest of
                 // its data is still read past.
                 if (writing) writing = file.Write(buffer, count);
                 result = count;
               });
    file.Close();
  }
  LzssShutdown();
  archive.Close();

  const std::string startPage = ChooseStartPage(pageDirectory, domain);
  UpdatePageIndex(indexPath, startPage, header->description.str());
}

}  // namespace dck
