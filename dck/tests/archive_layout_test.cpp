// The archive's header and entry bytes, recognition, and reading damaged archives.
#include <gtest/gtest.h>

#include <cstring>

#include "dck/archive.h"
#include "dck/tests/dck_fixtures.h"

using namespace dck;
using dck::testing::MakeArchive;
using dck::testing::ReadArchive;

namespace {

// Checks the archive format byte for byte and how damaged archives read back. The header and entry
// tests compare encoded bytes with fixed offsets and decode them again. Later tests build archives
// with MakeArchive or by hand, cut or alter them and pass them to ReadArchive, judging by its
// header, files and cutShort. The last two cover which names are accepted and how letter case
// folds. Str turns byte spans into strings for the comparisons.
std::string Str(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ArchiveLayout, HeaderFieldsSitAtTheirOffsets) {
  PageArchiveHeader header{"MYPAGES1", "A page about modems", 30, 12, 2026};
  auto bytes = EncodeHeader(header);
  ASSERT_EQ(bytes.size(), 168u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[2], 8);  // an 8-character domain fills its field
  EXPECT_EQ(Str(std::span(bytes).subspan(3, 8)), "MYPAGES1");
  EXPECT_EQ(bytes[11], 19);
  EXPECT_EQ(Str(std::span(bytes).subspan(12, 19)), "A page about modems");
  // The description field takes a length byte at 11 and 50 characters, so the day begins at 62.
  // The year 2026 is 0x07EA, stored as EA 07.
  EXPECT_EQ(bytes[62], 30);
  EXPECT_EQ(bytes[64], 12);
  EXPECT_EQ(bytes[66] | (bytes[67] << 8), 2026);
  for (std::size_t i = 68; i < 168; ++i) EXPECT_EQ(bytes[i], 0) << i;
  auto back = DecodeHeader(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->domain, "MYPAGES1");
  EXPECT_EQ(back->description, "A page about modems");
  EXPECT_EQ(back->year, 2026);
}

TEST(ArchiveLayout, EntryIsNameFieldThenSignedSize) {
  auto bytes = EncodeEntry({"INDEX.HTM", -2});
  EXPECT_EQ(bytes[0], 9);
  EXPECT_EQ(Str(std::span(bytes).subspan(1, 9)), "INDEX.HTM");
  // -2 in 32-bit two's complement, low byte first, right behind the 13-byte name field.
  EXPECT_EQ(Str(std::span(bytes).subspan(13, 4)), "\xFE\xFF\xFF\xFF");
  EXPECT_EQ(DecodeEntry(bytes).packedSize, -2);
  // A name of 13 characters loses its last one, as the field holds 12.
  EXPECT_EQ(DecodeEntry(EncodeEntry({"LONGNAME.HTML", 5})).name, "LONGNAME.HTM");
}

TEST(ArchiveLayout, SmallArchivesHaveTheirExactSizes) {
  PageArchiveHeader header{"PAGE", "x", 1, 2, 2026};
  std::string empty = MakeArchive(header, {{"EMPTY.TXT", ""}});
  // 168 header bytes plus 17 for the entry; an empty file adds no stream bytes.
  EXPECT_EQ(empty.size(), 185u);
  EXPECT_EQ(empty.substr(168 + 13), std::string(4, '\0'));
  std::string one = MakeArchive(header, {{"A.TXT", "A"}});
  EXPECT_EQ(one.size(), 187u);
  // Flag byte 01 marks the first unit as a literal, and 41 is the letter A.
  EXPECT_EQ(one.substr(185), "\x01\x41");
  auto back = ReadArchive(one);
  ASSERT_EQ(back.files.size(), 1u);
  EXPECT_EQ(back.files[0], std::make_pair(std::string("A.TXT"), std::string("A")));
}

TEST(ArchiveLayout, RecognitionNeeds168BytesStarting0001) {
  std::string shortOne = std::string("\x00\x01", 2) + std::string(98, 'x');
  EXPECT_FALSE(ReadArchive(shortOne).header);
  std::string wrong = std::string("\x01\x00", 2) + std::string(166, '\0');
  EXPECT_FALSE(ReadArchive(wrong).header);
  std::string bare = std::string("\x00\x01", 2) + std::string(166, '\xEE');  // nothing else is checked
  auto back = ReadArchive(bare);
  ASSERT_TRUE(back.header);
  EXPECT_TRUE(back.files.empty());
}

TEST(ArchiveLayout, TruncatedArchivesKeepWhatIsComplete) {
  PageArchiveHeader header{"PAGE", "x", 1, 2, 2026};
  std::string text = dck::testing::SampleText(3000);
  std::string whole = MakeArchive(header, {{"A.HTM", text}, {"B.HTM", "second"}});
  // Cut inside the second entry's 17 bytes: only the first file.
  ASSERT_TRUE(LzssStartup());
  // Counting back from the end over the second file's stream and its 17 entry bytes gives the
  // offset where that entry starts.
  std::size_t secondEntry = whole.size() - 17 - dck::testing::Encode("second").size();
  LzssShutdown();
  auto cutEntry = ReadArchive(whole.substr(0, secondEntry + 10));
  ASSERT_EQ(cutEntry.files.size(), 1u);
  EXPECT_EQ(cutEntry.files[0].second, text);
  EXPECT_TRUE(cutEntry.cutShort);
  // Cut inside the first file's data: a prefix of it.
  auto cutData = ReadArchive(whole.substr(0, 168 + 17 + 400));
  ASSERT_EQ(cutData.files.size(), 1u);
  EXPECT_EQ(cutData.files[0].second, text.substr(0, cutData.files[0].second.size()));
  // Even if the stream were all literals, 400 bytes would hold 355 of them, since each flag byte
  // covers eight, so more than 300 must come back.
  EXPECT_GT(cutData.files[0].second.size(), 300u);
  EXPECT_TRUE(cutData.cutShort);
  // Whole, or cut exactly between entries: not cut short.
  EXPECT_FALSE(ReadArchive(whole).cutShort);
  EXPECT_FALSE(ReadArchive(whole.substr(0, secondEntry)).cutShort);
}

TEST(ArchiveLayout, NegativeSizeCarriesNoData) {
  PageArchiveHeader header{"PAGE", "x", 1, 2, 2026};
  // No data follows the entry of size -5, so the reader must find the next entry directly behind
  // its 17 bytes.
  std::string archive =
      Str(EncodeHeader(header)) + Str(EncodeEntry({"BAD", -5})) + Str(EncodeEntry({"OK", 2})) + "\x01Z";
  auto back = ReadArchive(archive);
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[0].second, "");
  EXPECT_EQ(back.files[1].second, "Z");
}

TEST(ArchiveLayout, PlainNames) {
  for (const char* good : {"MYPAGE", "INDEX.HTM", "a", "..a", "x..", "MY FILE", "\x84"})
    EXPECT_TRUE(IsPlainName(good)) << good;
  for (const std::string& bad :
       std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "C:X", std::string("..\0x", 4), "a\rb", "a\x7F"})
    EXPECT_FALSE(IsPlainName(bad)) << bad;
  // A domain is also one field of an index line that reads back as written.
  for (const char* good : {"MYPAGE", "my-page", "P\x84GE", "a.b", "x_1"}) EXPECT_TRUE(IsPlainDomain(good)) << good;
  // A blank would end the field in the index line, and RemoveDotPairs would turn a..b into ab.
  for (const char* bad : {"MY PAGE", "a\"b", "a..b", ".page", "x*", "x?", "a|b", "a<b", "p\xFFq", "..", "a/b", "a\tb"})
    EXPECT_FALSE(IsPlainDomain(bad)) << bad;
}

TEST(ArchiveLayout, NamesFoldToCapitalsAsOnDos) {
  EXPECT_EQ(FoldCase("MyPage.htm"), "MYPAGE.HTM");
  EXPECT_EQ(FoldCase("M\x81ller \x84\x94\x87\x82\x86\x91\xA4"), "M\x9ALLER \x8E\x99\x80\x90\x8F\x92\xA5");
  // The braces lie just past z in ASCII, so a fold whose range ran too far would change them.
  EXPECT_EQ(FoldCase("\xE1\x85{}"), "\xE1\x85{}") << "sharp s and a grave have no capital in the code page";
}

}  // namespace
