// The codec's exact streams, its block hand-over, decoding of damaged input,
// and round trips that agree byte for byte with the plain reference coder.
#include <gtest/gtest.h>

#include "dck/testing/codec_run.h"
#include "dck/testing/lzss_reference.h"
#include "dck/testing/samples.h"

using namespace dck;
using namespace dck::testing;

namespace {

// Every case runs with both decoders: the SSSE3 one (skipped where the
// processor lacks it) and the portable one.
class LzssTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam() && !LzssFastDecoderAvailable()) GTEST_SKIP() << "the processor lacks SSSE3 or POPCNT";
    LzssUsePortableDecoderForTesting(GetParam());
    ASSERT_TRUE(LzssStartup());
  }
  void TearDown() override {
    LzssShutdown();
    LzssUsePortableDecoderForTesting(false);
  }
};

INSTANTIATE_TEST_SUITE_P(Decoders, LzssTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& decoder) {
                           return decoder.param ? "Portable" : "Ssse3";
                         });

struct StreamCase {
  const char* what;
  std::string plain;
  std::string packed;
};

TEST_P(LzssTest, KnownInputsEncodeToTheirExactStreams) {
  const StreamCase cases[] = {
      {"empty input", "", ""},
      {"one byte", "A", Bytes({0x01, 0x41})},
      {"eight literals then the empty last group", "ABCDEFGH",
       Bytes({0xFF, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x00})},
      {"forty zero bytes match the zero-filled ring", std::string(40, '\0'),
       Bytes({0x00, 0xDC, 0xFF, 0xFF, 0xFF, 0x11, 0x01})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Coded coded = RunCodec(true, c.plain);
    EXPECT_EQ(coded.bytes, c.packed);
    EXPECT_EQ(Decode(c.packed), c.plain);
    EXPECT_EQ(reference::Encode(c.plain), c.packed);
  }
}

TEST_P(LzssTest, EmptyInputMakesOneWriteCallOfZeroBytes) {
  for (bool encode : {true, false}) {
    Coded coded = RunCodec(encode, "");
    EXPECT_EQ(coded.writeCounts, std::vector<std::uint16_t>{0});
  }
}

TEST_P(LzssTest, OutputGoesInFullBlocksThenTheRest) {
  std::string input = SampleRandom(30000);
  Coded packed = RunCodec(true, input);
  const std::size_t fullBlocks = packed.bytes.size() / kLzssBlockSize;
  ASSERT_GE(fullBlocks, 3u);
  ASSERT_EQ(packed.writeCounts.size(), fullBlocks + 1);
  for (std::size_t i = 0; i < fullBlocks; ++i) EXPECT_EQ(packed.writeCounts[i], kLzssBlockSize);
  EXPECT_EQ(packed.writeCounts.back(), packed.bytes.size() % kLzssBlockSize);
  Coded plain = RunCodec(false, packed.bytes);
  EXPECT_EQ(plain.bytes, input);
  EXPECT_EQ(plain.writeCounts.back(), input.size() % kLzssBlockSize);
}

TEST_P(LzssTest, CompressedSizeOfWholeBlocksEndsWithAnEmptyWrite) {
  // Random bytes grow by about one flag byte per eight: find the length whose
  // stream is exactly one block.
  std::string random = SampleRandom(8000, 1);
  std::size_t found = 0;
  for (std::size_t n = 7200; n < 7400 && found == 0; ++n) {
    if (Encode(std::string_view(random).substr(0, n)).size() == kLzssBlockSize) found = n;
  }
  ASSERT_NE(found, 0u);
  Coded coded = RunCodec(true, std::string_view(random).substr(0, found));
  EXPECT_EQ(coded.writeCounts, (std::vector<std::uint16_t>{kLzssBlockSize, 0}));
  EXPECT_EQ(Decode(coded.bytes), random.substr(0, found));
}

TEST_P(LzssTest, MatchOneBehindTheWritePositionRepeatsTheLastByte) {
  // Literal 'A' at 4078, then a match at 4078 of length 18 (0xEE, 0xF0 | 15).
  EXPECT_EQ(Decode(Bytes({0x01, 'A', 0xEE, 0xFF})), std::string(19, 'A'));
}

TEST_P(LzssTest, MatchesCloserThanTheirLengthRepeatTheirPeriod) {
  // Sixteen literals, then matches at every distance up to 20 and every
  // length, each after a literal so that they start at every offset. The
  // first matches at distances past the output reach into the untouched ring.
  for (int distance = 1; distance <= 20; ++distance) {
    std::string stream;
    std::string expected;
    auto literals = [&](const std::string& bytes) {
      stream.push_back(static_cast<char>(0xFF));
      stream += bytes;
      expected += bytes;
    };
    literals("ABCDEFGH");
    literals("IJKLMNOP");
    for (int length = 3; length <= 18; ++length) {
      // A group of one literal and seven matches of the same kind.
      stream.push_back(static_cast<char>(0x01));
      stream.push_back('Q');
      expected.push_back('Q');
      for (int unit = 0; unit < 7; ++unit) {
        const int position = (4078 + static_cast<int>(expected.size()) - distance) & 4095;
        stream.push_back(static_cast<char>(position & 0xFF));
        stream.push_back(static_cast<char>(((position >> 8) << 4) | (length - 3)));
        for (int k = 0; k < length; ++k) {
          const auto back = static_cast<std::size_t>(distance);
          expected.push_back(back <= expected.size() ? expected[expected.size() - back] : '\0');
        }
      }
    }
    SCOPED_TRACE(distance);
    ASSERT_EQ(reference::Decode(stream), expected);
    EXPECT_EQ(Decode(stream), expected);
    EXPECT_EQ(RunCodec(false, stream, 5).bytes, expected);  // the careful path, input in small pieces
  }
}

TEST_P(LzssTest, DamagedStreamsDecodeToTheirCompleteUnits) {
  const StreamCase cases[] = {
      {"lone flags byte", "", Bytes({0xFF})},
      {"match without its second byte", "AB", Bytes({0x03 | 0x00, 'A', 'B', 0x10})},
      {"literal flag without its byte", "A", Bytes({0x03, 'A'})},
      {"match into the untouched ring gives zeros", std::string(3, '\0'), Bytes({0x00, 0x00, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.packed), c.plain);
  }
  // A stream cut anywhere decodes to a prefix of the whole.
  std::string input = SampleText(5000);
  std::string packed = Encode(input);
  for (std::size_t cut : {1u, 2u, 17u, 500u, 1001u}) {
    std::string part = Decode(std::string_view(packed).substr(0, cut));
    EXPECT_EQ(part, input.substr(0, part.size())) << cut;
  }
  // Random bytes pack into groups of eight literals. Cut inside the second
  // input block at every offset of a group, such a stream must stop at its
  // last whole unit, whatever the first block left in the buffer behind it.
  std::string literalGroups = Encode(SampleRandom(20000));
  for (std::size_t cut = kLzssBlockSize + 100; cut < kLzssBlockSize + 118; ++cut) {
    const std::string_view part = std::string_view(literalGroups).substr(0, cut);
    EXPECT_EQ(Decode(part), reference::Decode(part)) << cut;
  }
}

struct RoundTripCase {
  const char* what;
  std::string data;
};

std::vector<RoundTripCase> RoundTripCases() {
  std::string runs;
  for (int i = 0; i < 200; ++i)
    runs += std::string(static_cast<std::size_t>(50 + i * 7), static_cast<char>('a' + i % 3));
  std::string twoSymbols = SampleRandom(60000, 9);
  for (auto& c : twoSymbols) c = (c & 1) ? 'x' : 'y';
  std::string counting;
  for (int i = 0; i < 20000; ++i) counting += std::to_string(i) + " ";
  return {
      {"counting", counting},
      {"text", SampleText(100000)},
      {"html", SampleHtml(100000)},
      {"binary", SampleBinary(100000)},
      {"random", SampleRandom(50000)},
      {"long runs", runs},
      {"two-letter random text", twoSymbols},
      {"all zero", std::string(70000, '\0')},
  };
}

TEST_P(LzssTest, RoundTripsMatchTheReferenceCoderByteForByte) {
  for (const auto& c : RoundTripCases()) {
    SCOPED_TRACE(c.what);
    reference::Stats stats;
    std::string expected = reference::Encode(c.data, &stats);
    Coded packed = RunCodec(true, c.data);
    EXPECT_EQ(packed.bytes, expected);
    EXPECT_EQ(LzssSplayCount(), stats.splays);
    EXPECT_EQ(packed.writeCounts.size(), stats.writeCalls);
    EXPECT_EQ(Decode(packed.bytes), c.data);
    EXPECT_EQ(reference::Decode(packed.bytes), c.data);
    // Short reads from the callback change nothing in the stream.
    EXPECT_EQ(RunCodec(true, c.data, 777).bytes, expected);
    EXPECT_EQ(RunCodec(false, expected, 333).bytes, c.data);
  }
}

TEST_P(LzssTest, DeepInsertionsSplayAndStillRoundTrip) {
  // Counting upwards inserts keys in rising order: the trees of each first
  // digit grow into long right spines until the splay step cuts them down.
  std::string counting;
  for (int i = 0; i < 20000; ++i) counting += std::to_string(i) + " ";
  std::string packed = Encode(counting);
  EXPECT_GT(LzssSplayCount(), 100u);
  EXPECT_EQ(Decode(packed), counting);
  Encode(SampleText(20000));
  EXPECT_EQ(LzssSplayCount(), 0u);  // the counter is per stream
}

TEST(LzssLifecycle, NotReadyCodecCallsNoCallback) {
  LzssShutdown();
  LzssFailStartupForTesting(true);
  EXPECT_FALSE(LzssStartup());
  EXPECT_FALSE(LzssReady());
  LzssFailStartupForTesting(false);
  for (bool encode : {true, false}) {
    Coded coded = RunCodec(encode, "ABC");
    EXPECT_EQ(coded.readCalls, 0);
    EXPECT_TRUE(coded.writeCounts.empty());
  }
  ASSERT_TRUE(LzssStartup());
  EXPECT_TRUE(LzssStartup());  // a second call keeps the areas
  EXPECT_EQ(Encode("A"), Bytes({0x01, 0x41}));
  LzssShutdown();
  LzssShutdown();
  EXPECT_FALSE(LzssReady());
}

TEST_P(LzssTest, EveryStreamStartsFromAFreshRing) {
  std::string first = SampleText(9000, 5);
  Encode(first);
  EXPECT_EQ(Encode(std::string(40, '\0')), Bytes({0x00, 0xDC, 0xFF, 0xFF, 0xFF, 0x11, 0x01}));
  Decode(Encode(first));
  EXPECT_EQ(Decode(Bytes({0x00, 0x00, 0x00})), std::string(3, '\0'));
}

}  // namespace
