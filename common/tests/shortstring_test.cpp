// Fixed-width string fields and little-endian fields read and written byte-exactly.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/le.h"
#include "common/shortstring.h"

using namespace common;

// Checks the 255-byte limit of ShortString, the exact bytes that field writes leave in a record,
// and the ASCII case functions. Records are small arrays, so the tests can also look at the bytes
// around a field.
TEST(ShortString, CutsAt255AndAppendsWithinLimit) {
  ShortString s(std::string(300, 'x'));
  EXPECT_EQ(s.size(), 255u);
  s += "more";
  EXPECT_EQ(s.size(), 255u);
  ShortString t("ab");
  t += 'c';
  EXPECT_EQ(t, "abc");
  EXPECT_EQ(t.left(2), "ab");
  EXPECT_EQ(t.left(9), "abc");
}

TEST(StringField, WritesLengthByteAndTextKeepingTheRest) {
  std::vector<std::uint8_t> rec(12, 0xEE);
  // The field covers bytes 1 to 9, one for the length and eight for text; bytes 0 and 10 must keep
  // their 0xEE.
  WriteStringField(rec, 1, 8, "HELLO WORLD");
  EXPECT_EQ(rec[0], 0xEE);
  EXPECT_EQ(rec[1], 8);
  EXPECT_EQ(std::string(rec.begin() + 2, rec.begin() + 10), "HELLO WO");
  EXPECT_EQ(rec[10], 0xEE);
  WriteStringField(rec, 1, 8, "AB", /*zeroFill=*/true);
  EXPECT_EQ(rec[1], 2);
  for (int i = 4; i < 10; ++i) EXPECT_EQ(rec[i], 0) << i;
  EXPECT_EQ(rec[10], 0xEE);
  EXPECT_EQ(ReadStringField(rec, 1, 8), "AB");
}

TEST(StringField, DamagedLengthByteReadsAsFieldWidth) {
  std::vector<std::uint8_t> rec = {200, 'a', 'b', 'c'};
  EXPECT_EQ(ReadStringField(rec, 0, 3), "abc");
  // The field would need 1 + 1 + 3 = 5 bytes of a 4-byte record.
  EXPECT_THROW(ReadStringField(rec, 1, 3), std::out_of_range);
}

TEST(LittleEndian, SixteenAndThirtyTwoBits) {
  std::array<std::uint8_t, 6> r{};
  PutU16(r, 0, 0xBEEF);
  PutS32(r, 2, -2);
  EXPECT_EQ(r[0], 0xEF);
  EXPECT_EQ(r[1], 0xBE);
  EXPECT_EQ(GetU16(r, 0), 0xBEEF);
  EXPECT_EQ(GetS16(r, 0), static_cast<std::int16_t>(0xBEEF));
  EXPECT_EQ(GetS32(r, 2), -2);
  EXPECT_EQ(GetU32(r, 2), 0xFFFFFFFEu);
  // Offset 3 plus 4 bytes ends at 7, past the 6 in the array.
  EXPECT_THROW(GetU32(r, 3), std::out_of_range);
}

TEST(Ascii, CaseChangesLettersOnly) {
  // The brace directly follows z in ASCII, so it tests the upper bound.
  EXPECT_EQ(UpperAscii("abz{\x82}1"), "ABZ{\x82}1");
  EXPECT_EQ(LowerAscii("MyPage.DCK"), "mypage.dck");
}
