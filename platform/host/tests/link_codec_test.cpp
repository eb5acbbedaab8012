// link_codec_test.cpp - telnet commands never reach the door as keys and get
// sensible answers; code page 437 travels as UTF-8 both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/link_codec.h"

namespace platform {
namespace {

using Bytes = std::string;

std::span<const std::uint8_t> AsSpan(const Bytes& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Decoded {
  Bytes input, replies;
};

// Feeds the wire bytes in pieces of `piece` bytes (0: all at once).
Decoded DecodeAll(LinkCodec& codec, const Bytes& wire, std::size_t piece = 0) {
  Decoded d;
  std::vector<std::uint8_t> input;
  if (piece == 0) piece = wire.empty() ? 1 : wire.size();
  for (std::size_t at = 0; at < wire.size(); at += piece)
    codec.Decode(AsSpan(wire).subspan(at, std::min(piece, wire.size() - at)), input, d.replies);
  d.input.assign(input.begin(), input.end());
  return d;
}

Bytes EncodeAll(const LinkCodec& codec, const Bytes& door) {
  Bytes wire;
  for (char c : door) codec.Encode(static_cast<std::uint8_t>(c), wire);
  return wire;
}

// Telnet commands as bytes: IAC = \xFF, WILL \xFB, WONT \xFC, DO \xFD,
// DONT \xFE, SB \xFA, SE \xF0, NOP \xF1, GA \xF9.
struct TelnetCase {
  const char* what;
  Bytes wire;
  Bytes input;    // what the door reads
  Bytes replies;  // what goes back to the peer
};

void PrintTo(const TelnetCase& c, std::ostream* os) { *os << c.what; }

class TelnetInput : public ::testing::TestWithParam<TelnetCase> {};

TEST_P(TelnetInput, CommandsAreConsumedAndAnswered) {
  const TelnetCase& c = GetParam();
  // Whole, and split into single bytes across reads: the same result.
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
    LinkCodec codec(true, false);
    Decoded d = DecodeAll(codec, c.wire, piece);
    EXPECT_EQ(d.input, c.input) << c.what << " piece " << piece;
    EXPECT_EQ(d.replies, c.replies) << c.what << " piece " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, TelnetInput,
    ::testing::Values(
        TelnetCase{"peer offers to echo: refused",
                   "a\xFF\xFB\x01"
                   "b",
                   "ab", "\xFF\xFE\x01"},
        TelnetCase{"peer offers SGA: agreed", "\xFF\xFB\x03", "", "\xFF\xFD\x03"},
        TelnetCase{"peer offers NAWS: refused", "\xFF\xFB\x1F", "", "\xFF\xFE\x1F"},
        TelnetCase{"peer won't what is off: silence", "\xFF\xFC\x1F", "", ""},
        TelnetCase{"peer asks us to echo: agreed", "\xFF\xFD\x01", "", "\xFF\xFB\x01"},
        TelnetCase{"peer asks for SGA: agreed", "\xFF\xFD\x03", "", "\xFF\xFB\x03"},
        TelnetCase{"peer asks for binary: agreed", Bytes("\xFF\xFD\x00", 3), "", Bytes("\xFF\xFB\x00", 3)},
        TelnetCase{"peer asks for TTYPE: refused", "\xFF\xFD\x18", "", "\xFF\xFC\x18"},
        TelnetCase{"peer don't what is off: silence", "\xFF\xFE\x01", "", ""},
        TelnetCase{"the same request twice: one answer", "\xFF\xFD\x01\xFF\xFD\x01", "", "\xFF\xFB\x01"},
        TelnetCase{"agreed, then switched off", "\xFF\xFD\x01\xFF\xFE\x01", "", "\xFF\xFB\x01\xFF\xFC\x01"},
        TelnetCase{"subnegotiation skipped", Bytes("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0x", 10), "x", ""},
        TelnetCase{"IAC IAC inside a subnegotiation",
                   "\xFF\xFA\x18\xFF\xFF"
                   "ab\xFF\xF0y",
                   "y", ""},
        TelnetCase{"IAC IAC is a data byte 255", "q\xFF\xFFr", "q\xFFr", ""},
        TelnetCase{"NOP and GA vanish", "\xFF\xF1z\xFF\xF9", "z", ""},
        TelnetCase{"CR NUL is one CR", Bytes("a\r\0b", 4), "a\rb", ""},
        TelnetCase{"CR LF is one CR", "a\r\nb", "a\rb", ""}, TelnetCase{"CR CR LF is two CRs", "\r\r\n", "\r\r", ""},
        TelnetCase{"a lone LF stays", "a\nb", "a\nb", ""}, TelnetCase{"CR then a key", "\rA", "\rA", ""},
        TelnetCase{"escape sequence untouched", "\x1b[A", "\x1b[A", ""}));

TEST(TelnetNegotiation, GreetingOffersEchoAndSuppressGoAheadAndAnswersAreNotRepeated) {
  LinkCodec codec(true, false);
  Bytes greeting;
  codec.AppendGreeting(greeting);
  EXPECT_EQ(greeting, Bytes("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x03", 12));
  // The peer's agreement is the answer to our offer: nothing goes back.
  Decoded d = DecodeAll(codec, Bytes("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x00", 12));
  EXPECT_EQ(d.replies, "");
  // A refusal of an offer is taken silently; asked again later, we agree.
  LinkCodec refused(true, false);
  Bytes ignored;
  refused.AppendGreeting(ignored);
  EXPECT_EQ(DecodeAll(refused, "\xFF\xFE\x01").replies, "");
  EXPECT_EQ(DecodeAll(refused, "\xFF\xFD\x01").replies, "\xFF\xFB\x01");
  // A second greeting (after the DOS shell) offers nothing again.
  Bytes again;
  codec.AppendGreeting(again);
  EXPECT_EQ(again, "");
}

TEST(TelnetOutput, ByteTwoFiftyFiveIsDoubledAndNothingElseChanges) {
  LinkCodec codec(true, false);
  Bytes all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  Bytes expected = all.substr(0, 255) + "\xFF\xFF";
  EXPECT_EQ(EncodeAll(codec, all), expected);
  EXPECT_EQ(EncodeAll(LinkCodec(false, false), all), all);
}

struct Utf8Case {
  const char* what;
  Bytes wire;   // UTF-8 from the caller's terminal
  Bytes input;  // code page 437 for the door
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.what; }

class Utf8Input : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Input, ComesBackAsCodePage437) {
  const Utf8Case& c = GetParam();
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
    LinkCodec codec(false, true);
    EXPECT_EQ(DecodeAll(codec, c.wire, piece).input, c.input) << c.what << " piece " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8Input,
                         ::testing::Values(Utf8Case{"a umlaut", "\xC3\xA4", "\x84"},
                                           Utf8Case{"sharp s", "\xC3\x9F", "\xE1"},
                                           Utf8Case{"box corner and line", "\xE2\x95\x94\xE2\x94\x80", "\xC9\xC4"},
                                           Utf8Case{"full block", "\xE2\x96\x88", "\xDB"},
                                           Utf8Case{"plain text and keys", "Hi\r\x1b[A\x08", "Hi\r\x1b[A\x08"},
                                           Utf8Case{"not in the code page: dropped",
                                                    "a\xE2\x82\xAC"
                                                    "b",
                                                    "ab"},
                                           Utf8Case{"broken sequence: the next key survives",
                                                    "\xC3"
                                                    "b",
                                                    "b"}));

TEST(Utf8Output, UpperHalfGoesOutAsUtf8AndEscapeSequencesPass) {
  LinkCodec codec(false, true);
  EXPECT_EQ(EncodeAll(codec, "\x1b[1;33m\xC9\xCD\xBB\r\n"), "\x1b[1;33m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n");
  EXPECT_EQ(EncodeAll(codec, "\xDB\xB0\x84\xE1"), "\xE2\x96\x88\xE2\x96\x91\xC3\xA4\xC3\x9F");
  // Printable ASCII and the controls a terminal acts on pass as they are.
  Bytes ascii;
  for (int b = 0x20; b < 0x7F; ++b) ascii.push_back(static_cast<char>(b));
  const Bytes controls("\x00\x07\x08\x09\x0A\x0B\x0C\x0D\x1B", 9);
  EXPECT_EQ(EncodeAll(codec, ascii + controls), ascii + controls);
  // The control bytes a PC screen shows as glyphs go out as those glyphs:
  // the game's arrows, a smiley, the house.
  EXPECT_EQ(EncodeAll(codec, "\x1E\x1F\x18\x19\x01\x7F"),
            "\xE2\x96\xB2\xE2\x96\xBC\xE2\x86\x91\xE2\x86\x93\xE2\x98\xBA\xE2\x8C\x82");
}

TEST(TelnetAndUtf8, WorkTogether) {
  LinkCodec codec(true, true);
  // 0xFF is a no-break space in code page 437: UTF-8 C2 A0, no IAC on the wire.
  EXPECT_EQ(EncodeAll(codec, "\xFF\xC4"), "\xC2\xA0\xE2\x94\x80");
  Decoded d = DecodeAll(codec, "\xC3\xFF\xFB\x1F\xA4\r\n", 1);
  // A telnet command inside a UTF-8 sequence is taken out; the character survives.
  EXPECT_EQ(d.input, "\x84\r");
  EXPECT_EQ(d.replies, "\xFF\xFE\x1F");
}

}  // namespace
}  // namespace platform
