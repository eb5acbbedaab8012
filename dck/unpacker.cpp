// unpacker.cpp - un-dck: archive check, extraction beside the page, the swap, page index.
#include "dck/unpacker.h"

#include <cerrno>
#include <map>
#include <optional>

#include "bbspack_version.h"
#include "common/cp437.h"
#include "common/shortstring.h"
#include "dck/archive.h"
#include "dck/lzss/lzss.h"
#include "dck/page_index.h"
#include "platform/host/file_streams.h"
#include "platform/host/files.h"

namespace dck {

using platform::DirectoryHandle;
using platform::InputFile;
using platform::OutputFile;
namespace {

constexpr const char* kTitle = "Sitedeck Unpacker v0.01\341";
constexpr const char* kUsage = "usage: un-dck ARCHIVE INDEX [PAGEDIR]";
constexpr const char* kHelp[] = {
    "Unpacks the page archive ARCHIVE into the directory PAGEDIR/DOMAIN (PAGEDIR:",
    "the directory of un-dck itself unless given) and enters the page into the",
    "page index INDEX; the previous index is kept as index.bak beside it.",
    "Exit codes: 0 done, 1 upload refused, 2 usage, 3 page not unpacked, 4 page",
    "index not updated. On every code but 0 the old page and index are unchanged.",
};
constexpr const char* kNotAnArchive = "- the specified file is not a DCK archive";
constexpr const char* kUnchanged = "; nothing changed";

// The SiteDeck door's own directories beside the pages.
// A path of the board as console text (it is UTF-8 on the disk).
std::string Cp437Path(const std::string& path) { return Utf8ToCp437(path); }

std::string Reason(const common::IoError& error) { return error.message(); }

// True when dir lies in the entry of base (given by its real path) that is
// the domain in some letter case: replacing that page would empty it.
bool LiesInPage(const std::string& baseReal, const std::string& dir, const std::string& domain) {
  auto real = platform::RealPath(dir.empty() ? "." : dir);
  if (!real) return false;
  const std::string prefix = baseReal == "/" ? "/" : baseReal + "/";
  if (real->compare(0, prefix.size(), prefix) != 0) return false;
  std::string component = real->substr(prefix.size());
  component = component.substr(0, component.find('/'));
  return !component.empty() && FoldCase(Utf8ToCp437(component)) == FoldCase(domain);
}

// The page's start file as the door reads it: DOMAIN\MAIN.HTM when the page
// has one, DOMAIN\INDEX.HTM otherwise (letters in capitals).
std::string ChooseStartPage(const std::string& pageDirectory, const std::string& domain) {
  bool hasMain = false;
  if (auto found = platform::FindFile(platform::JoinPath(pageDirectory, "MAIN.HTM"))) {
    InputFile probe;
    hasMain = probe.Open(*found).ok();  // one that cannot be opened is not there for the door
  }
  return FoldCase(domain + (hasMain ? "\\MAIN.HTM" : "\\INDEX.HTM"));
}

class Unpack {
 public:
  Unpack(Console& console, const UnpackOptions& options, std::string archivePath, std::string indexPath,
         std::string base)
      : console_(console),
        options_(options),
        archivePath_(std::move(archivePath)),
        indexPath_(std::move(indexPath)),
        base_(std::move(base)) {}
  ~Unpack();

  int Run();

 private:
  int Refuse(const std::string& why) {
    console_.Line(kNotAnArchive);
    console_.Line("- " + why);
    return kUnpackRefused;
  }
  int Fail(int code, const std::string& what) {
    console_.Line("- " + what + kUnchanged);
    return code;
  }
  std::string ShownPage() const { return common::UpperAscii(Cp437Path(platform::JoinPath(base_, pageName_))); }

  int CheckDomain();
  // Finds the page's directory (the domain in any letter case); 0 or a failure code.
  int FindPage();
  int Extract(PageArchiveReader& reader);
  int CarryOver();
  void MoveBack();
  common::Status UndoSwap();
  int Install();

  Console& console_;
  const UnpackOptions& options_;
  std::string archivePath_, indexPath_, base_, baseReal_;
  std::string domain_;  // code page 437, as in the archive
  std::string description_;
  std::string pageName_;  // the page directory's name in base_ (UTF-8)
  bool pageExists_ = false;
  DirectoryHandle pages_, staging_, oldPage_;
  std::string stagingName_;  // the new page while it is made; the old one after the swap
  std::vector<std::string> carried_;
  bool keepStaging_ = false;  // it holds what could not be moved back into the old page
  std::optional<common::IoError> readError_;
};

Unpack::~Unpack() {
  // Whatever is left under the staging name is not the page: the new page
  // after a failure, the old one after a swap.
  if (stagingName_.empty() || keepStaging_) return;
  if (auto removed = pages_.RemoveTree(stagingName_); !removed) {
    console_.Line("- " + Cp437Path(platform::JoinPath(base_, stagingName_)) +
                  " could not be removed: " + Reason(removed.error()));
  }
}

int Unpack::CheckDomain() {
  if (!IsPlainDomain(domain_)) return Refuse("the domain \"" + domain_ + "\" is not a plain name");
  bool ownDirectory = IsDoorDirectoryName(domain_);
  // Nor the directory of the index, of un-dck, or of the upload itself, nor one holding them.
  for (const std::string& dir : {platform::DirectoryOf(platform::ResolvePath(indexPath_)), platform::ProgramDirectory(),
                                 platform::DirectoryOf(platform::ResolvePath(archivePath_))}) {
    ownDirectory = ownDirectory || LiesInPage(baseReal_, dir, domain_);
  }
  if (ownDirectory) return Refuse("the domain \"" + domain_ + "\" names one of the door's own directories");
  // Nor the index or the upload when they lie beside the pages, made yet or
  // not (index.bak is longer than a domain).
  for (const std::string& file : {platform::ResolvePath(indexPath_), platform::ResolvePath(archivePath_)}) {
    const std::string dir = platform::DirectoryOf(file);
    if (platform::RealPath(dir.empty() ? "." : dir) == baseReal_ &&
        FoldCase(Utf8ToCp437(file.substr(dir.size()))) == FoldCase(domain_)) {
      return Refuse("the domain \"" + domain_ + "\" names one of the door's own files");
    }
  }
  return 0;
}

int Unpack::FindPage() {
  auto entries = pages_.List();
  if (!entries)
    return Fail(kUnpackNotExtracted,
                "cannot list the page directory " + Cp437Path(base_) + ": " + Reason(entries.error()));
  pageName_ = common::Cp437ToUtf8(domain_);
  pageExists_ = false;
  const platform::DirEntry* page = nullptr;
  for (const auto& entry : *entries) {
    if (entry.name == pageName_ || (!page && FoldCase(Utf8ToCp437(entry.name)) == FoldCase(domain_))) page = &entry;
  }
  if (!page) return 0;
  pageName_ = page->name;
  pageExists_ = true;
  if (page->isSymlink) return Fail(kUnpackNotExtracted, ShownPage() + " is a symbolic link, not a page directory");
  if (!page->isDirectory) return Fail(kUnpackNotExtracted, ShownPage() + " is taken by a file that is not a directory");
  return 0;
}

int Unpack::Extract(PageArchiveReader& reader) {
  if (!LzssStartup()) return Fail(kUnpackNotExtracted, "no memory for the decoder");
  struct Shutdown {
    ~Shutdown() { LzssShutdown(); }
  } shutdown;
  std::map<std::string, std::string> written;  // folded name -> file name on the disk
  while (auto entry = reader.NextEntry()) {
    const std::string name = entry->name.str();
    if (!IsPlainName(name)) {
      console_.Line("- skipping \"" + name + "\": not a plain file name");
      continue;
    }
    const std::string shown = ShownPage() + "/" + common::UpperAscii(name);
    if (entry->packedSize < 0) {
      console_.Line("- the archive is damaged: " + name + " has a negative size" + kUnchanged);
      return kUnpackRefused;
    }
    // A later entry of the same name in another letter case replaces the earlier one, as on DOS.
    const std::string fileName = common::Cp437ToUtf8(name);
    if (auto same = written.find(FoldCase(name)); same != written.end()) {
      // The earlier file must go, or the page would hold both spellings.
      if (auto removed = staging_.RemoveFile(same->second); !removed) {
        return Fail(kUnpackNotExtracted, "cannot replace " + ShownPage() + "/" +
                                             common::UpperAscii(Cp437Path(same->second)) + ": " +
                                             Reason(removed.error()));
      }
      written.erase(same);
    }
    OutputFile file;
    if (auto created = staging_.CreateFile(fileName, file); !created)
      return Fail(kUnpackNotExtracted, "cannot create " + shown + ": " + Reason(created.error()));
    common::Status fileWritten;
    LzssDecode(
        [&](std::uint8_t* buffer, std::uint16_t& count) {
          if (!fileWritten) {
            count = 0;  // no use decoding what cannot be written
            return;
          }
          reader.ReadData(buffer, count);
        },
        [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& result) {
          if (fileWritten) fileWritten = file.Write(buffer, count);
          result = count;
        });
    if (fileWritten) fileWritten = file.Sync();
    if (auto closed = file.Close(); fileWritten) fileWritten = closed;
    if (!fileWritten) return Fail(kUnpackNotExtracted, "cannot write " + shown + ": " + Reason(fileWritten.error()));
    if (readError_) return Fail(kUnpackNotExtracted, "cannot read the archive: " + Reason(*readError_));
    if (reader.cutShort()) {
      console_.Line("- the archive is cut short inside " + name + kUnchanged);
      return kUnpackRefused;
    }
    written[FoldCase(name)] = fileName;
    console_.Line("- deflating " + shown);
  }
  if (readError_) return Fail(kUnpackNotExtracted, "cannot read the archive: " + Reason(*readError_));
  if (reader.cutShort()) {
    console_.Line(std::string("- the archive is cut short inside an entry") + kUnchanged);
    return kUnpackRefused;
  }
  if (written.empty()) {
    console_.Line(std::string("- the archive holds no files to unpack") + kUnchanged);
    return kUnpackRefused;
  }
  return 0;
}

// What the sysop keeps in a page directory besides the page's files
// (subdirectories, links) moves on into the new page, unless a new file
// takes its name.
int Unpack::CarryOver() {
  if (!pageExists_) return 0;
  if (auto opened = oldPage_.OpenIn(pages_, pageName_); !opened) {
    if (opened.error().code == ELOOP) {
      return Fail(kUnpackNotExtracted, ShownPage() + " is a symbolic link, not a page directory");
    }
    return Fail(kUnpackNotExtracted, "cannot open " + ShownPage() + ": " + Reason(opened.error()));
  }
  auto oldEntries = oldPage_.List();
  if (!oldEntries) return Fail(kUnpackNotExtracted, "cannot list " + ShownPage() + ": " + Reason(oldEntries.error()));
  auto newEntries = staging_.List();
  if (!newEntries) return Fail(kUnpackNotExtracted, "cannot list " + ShownPage() + ": " + Reason(newEntries.error()));
  for (const auto& entry : *oldEntries) {
    if (entry.isRegular) continue;
    bool taken = false;
    for (const auto& made : *newEntries)
      taken = taken || FoldCase(Utf8ToCp437(made.name)) == FoldCase(Utf8ToCp437(entry.name));
    if (taken) continue;
    if (auto moved = oldPage_.MoveTo(entry.name, staging_, entry.name); !moved) {
      MoveBack();
      return Fail(kUnpackNotExtracted,
                  "cannot keep " + ShownPage() + "/" + Cp437Path(entry.name) + ": " + Reason(moved.error()));
    }
    carried_.push_back(entry.name);
  }
  // The new page gets the old one's permissions.
  auto mode = oldPage_.Mode();
  common::Status kept = mode ? staging_.SetMode(*mode) : common::Status(mode.error());
  if (!kept) {
    MoveBack();
    return Fail(kUnpackNotExtracted,
                "cannot give the new page the mode of " + ShownPage() + ": " + Reason(kept.error()));
  }
  return 0;
}

// The carried entries back into the old page. One that cannot be moved stays
// in the new page, which is then kept (not removed at the end) and named.
void Unpack::MoveBack() {
  bool ok = true;
  for (const auto& name : carried_) {
    if (auto moved = staging_.MoveTo(name, oldPage_, name); !moved) {
      ok = false;
      console_.Line("- " + ShownPage() + "/" + Cp437Path(name) + " could not be moved back: " + Reason(moved.error()));
    }
  }
  carried_.clear();
  if (!ok) {
    keepStaging_ = true;
    console_.Line("- it is kept in " + Cp437Path(platform::JoinPath(base_, stagingName_)));
  }
}

// The old page back in its place, the new one under the staging name again.
// When the swap back fails the carried entries stay in the new page, which
// then stays in place.
common::Status Unpack::UndoSwap() {
  if (auto swapped = pages_.Exchange(stagingName_, pageName_); !swapped) return swapped;
  MoveBack();  // what it cannot move back it names and keeps
  return {};
}

// Under the index lock: the new page replaces the old one, then the index is rewritten.
int Unpack::Install() {
  bool told = false;
  const std::string lockPath = platform::ResolvePath(indexPath_) + ".lock";
  platform::LockWait wait;
  wait.timeoutUs = static_cast<std::uint64_t>(std::chrono::microseconds(options_.lockPatience).count());
  wait.whileWaiting = [&] {
    if (told) return;
    told = true;
    console_.Line("- waiting for the page index: another upload holds " + Cp437Path(lockPath));
  };
  platform::FileLock lock(indexPath_, wait);
  if (const auto& locked = lock.status(); !locked) {
    if (locked.error().code == ETIMEDOUT) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options_.lockPatience).count();
      return Fail(kUnpackIndexFailed, "the page index stayed locked for " + std::to_string(seconds) + " s");
    }
    return Fail(kUnpackIndexFailed,
                "cannot lock the page index with " + Cp437Path(lockPath) + ": " + Reason(locked.error()));
  }
  std::string oldIndex;
  if (auto data = platform::ReadFile(indexPath_)) {
    oldIndex = std::move(*data);
  } else if (!data.error().missing()) {
    return Fail(kUnpackIndexFailed,
                "cannot read the page index " + Cp437Path(indexPath_) + ": " + Reason(data.error()));
  }
  // Another node may have made or replaced the page while this one extracted.
  if (int failed = FindPage()) return failed;
  if (int failed = CarryOver()) return failed;
  // The new page's entries reach the disk before it takes the old one's place.
  if (auto synced = staging_.Sync(); !synced) {
    MoveBack();
    return Fail(kUnpackNotExtracted,
                "cannot write the new page to the disk in " + Cp437Path(base_) + ": " + Reason(synced.error()));
  }

  const std::string startPage = ChooseStartPage(platform::JoinPath(base_, stagingName_), domain_);
  const std::string newIndex = RewritePageIndex(oldIndex, startPage, description_);

  const common::Status swapped =
      pageExists_ ? pages_.Exchange(stagingName_, pageName_) : pages_.MoveTo(stagingName_, pages_, pageName_);
  if (!swapped) {
    MoveBack();
    return Fail(kUnpackNotExtracted,
                "cannot put the new page in place at " + ShownPage() + ": " + Reason(swapped.error()));
  }
  if (!pageExists_) stagingName_.clear();  // nothing old to remove

  // The swap reaches the disk, then the index names the page. The backup is
  // a plain file beside the index, never written through a link.
  const std::string backup = platform::DirectoryOf(indexPath_) + "index.bak";
  std::string failed;
  int code = kUnpackIndexFailed;
  if (auto synced = pages_.Sync(); !synced) {
    failed = "cannot write the page directory " + Cp437Path(base_) + " to the disk: " + Reason(synced.error());
    code = kUnpackNotExtracted;
  } else if (auto saved = platform::WriteFileAtomic(backup, oldIndex, platform::LinkPolicy::kReplaceLink); !saved) {
    failed = "cannot write the index backup " + Cp437Path(backup) + ": " + Reason(saved.error());
  } else if (auto written = platform::WriteFileAtomic(indexPath_, newIndex); !written) {
    failed = "cannot write the page index " + Cp437Path(indexPath_) + ": " + Reason(written.error());
  }
  if (!failed.empty()) {
    // Back as it was: the old page in its place (the new one under the
    // staging name, removed at the end), or no page at all.
    if (pageExists_ ? !UndoSwap() : !pages_.RemoveTree(pageName_)) {
      console_.Line("- " + failed);
      console_.Line("- and the old page could not be put back at " + ShownPage());
      if (pageExists_) {
        // The old page now sits under the staging name: keep it for the sysop.
        console_.Line("- the old page is kept in " + Cp437Path(platform::JoinPath(base_, stagingName_)));
        stagingName_.clear();
      }
      return code;
    }
    return Fail(code, failed);
  }
  return 0;
}

int Unpack::Run() {
  InputFile archive;
  const auto found = platform::FindFile(archivePath_);  // DOS names: any case
  if (!found || !archive.Open(*found)) {
    console_.Line("Source file not found");
    return kUnpackRefused;
  }
  console_.Line("\376 processing archive " + common::UpperAscii(Cp437Path(archivePath_)));

  PageArchiveReader reader([&](std::uint8_t* buffer, std::size_t n) -> std::size_t {
    auto got = archive.Read(buffer, n);
    if (got) return *got;
    if (!readError_) readError_ = got.error();
    return 0;  // a read error ends the archive
  });
  const auto header = reader.ReadHeader();
  if (!header) {
    console_.Line(kNotAnArchive);
    return kUnpackRefused;
  }
  domain_ = header->domain.str();
  description_ = header->description.str();

  if (auto opened = pages_.Open(base_); !opened) {
    return Fail(kUnpackNotExtracted,
                "cannot open the page directory " + Cp437Path(base_) + ": " + Reason(opened.error()));
  }
  baseReal_ = platform::RealPath(base_).value_or(base_);
  if (int refused = CheckDomain()) return refused;
  if (int failed = FindPage()) return failed;
  // An index that is there but cannot be read is found before the work is done.
  if (auto index = platform::ReadFile(indexPath_); !index && !index.error().missing()) {
    return Fail(kUnpackIndexFailed,
                "cannot read the page index " + Cp437Path(indexPath_) + ": " + Reason(index.error()));
  }

  auto staging = pages_.MakeTemporaryDirectory("." + common::Cp437ToUtf8(domain_) + ".new-");
  if (!staging) {
    return Fail(kUnpackNotExtracted, "cannot make a directory in " + Cp437Path(base_) + ": " + Reason(staging.error()));
  }
  stagingName_ = *staging;
  if (auto opened = staging_.OpenIn(pages_, stagingName_); !opened) {
    return Fail(kUnpackNotExtracted, "cannot open a directory in " + Cp437Path(base_) + ": " + Reason(opened.error()));
  }
  if (int failed = Extract(reader)) return failed;
  (void)archive.Close();  // read to its end; a failed close of a file only read loses nothing
  if (int failed = Install()) return failed;

  // The old page, now under the staging name, goes.
  if (!stagingName_.empty()) {
    if (auto removed = pages_.RemoveTree(stagingName_); !removed) {
      console_.Line("- the old page could not be removed from " + Cp437Path(platform::JoinPath(base_, stagingName_)) +
                    ": " + Reason(removed.error()));
    }
  }
  stagingName_.clear();
  return kUnpackDone;
}

}  // namespace

int RunUnpacker(const std::vector<std::string>& args, Console& console, const UnpackOptions& options) {
  console.Line(kTitle);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    console.Line(kUsage);
    for (const char* line : kHelp) console.Line(line);
    return kUnpackDone;
  }
  if (args.size() < 2) {
    console.Line(kUsage);
    return kUnpackUsage;
  }
  // Beside the program, unless it runs from a system install (its shipped
  // data below bin/): pages never go into /usr/bin.
  if (args.size() < 3 &&
      platform::ListDirectory(platform::ProgramDirectory() + std::string(bbspack::kBbspackDataBelowBin))) {
    console.Line(kUsage);
    console.Line("- give the page directory: an installed un-dck keeps no pages beside itself");
    return kUnpackUsage;
  }
  std::string base = args.size() >= 3 ? args[2] : platform::ProgramDirectory();
  if (base.empty()) base = ".";
  Unpack unpack(console, options, args[0], args[1], base);
  return unpack.Run();
}

}  // namespace dck
