// Terminal key decoding: the byte sequences of common terminals to BIOS keys.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/host/terminal_keys.h"

using namespace platform;

namespace {

// One row of the decoding table. The name labels failures and also becomes part of the test's
// name.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<BiosKey> keys;  // after the bytes and, if held, the time-out
};

// A key without a character: the character byte is 0 and the scan code tells which key it is.
constexpr BiosKey Ext(std::uint8_t scanCode) { return {0, scanCode}; }
// A character key as the decoder reports it, with scan code 0. The cast keeps code page bytes such
// as 0x82 from turning negative where char is signed.
constexpr BiosKey Ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }

// Feeds all bytes at once and then lets the time-out pass, so an unfinished sequence is released
// too: a lone ESC comes out as 27 only through Timeout. Each call uses a fresh decoder, so nothing
// held carries over between cases.
std::vector<BiosKey> Decode(const std::string& bytes, bool utf8 = true) {
  TerminalKeyDecoder decoder(utf8);
  std::deque<BiosKey> out;
  decoder.Feed(bytes, out);
  decoder.Timeout(out);
  return {out.begin(), out.end()};
}

class TerminalKeyDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(TerminalKeyDecode, GivesTheBiosKeys) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

// An octal escape takes at most three digits, so "\0331" is ESC followed by the digit 1, which is
// Alt-1. In sequences such as "\033[1;5D" the number after the semicolon is the modifier: 2 is
// Shift, 3 is Alt and 5 is Ctrl, so this one is Ctrl-Left, 0x73. Unknown sequences must be
// swallowed whole, or their tail would arrive as typed characters.
const DecodeCase kCases[] = {
    {"plain text", "aZ 9~", {Ch('a'), Ch('Z'), Ch(' '), Ch('9'), Ch('~')}},
    {"enter tab backspace", "\r\t\x7f\b", {Ch(13), Ch(9), Ch(8), Ch(8)}},
    {"xterm arrows", "\033[A\033[B\033[C\033[D", {Ext(0x48), Ext(0x50), Ext(0x4D), Ext(0x4B)}},
    {"application-mode arrows", "\033OA\033OB\033OC\033OD", {Ext(0x48), Ext(0x50), Ext(0x4D), Ext(0x4B)}},
    {"xterm home end", "\033[H\033[F\033OH\033OF", {Ext(0x47), Ext(0x4F), Ext(0x47), Ext(0x4F)}},
    {"vt220 home end (tmux, screen, PuTTY)", "\033[1~\033[4~", {Ext(0x47), Ext(0x4F)}},
    {"rxvt home end", "\033[7~\033[8~", {Ext(0x47), Ext(0x4F)}},
    {"ins del pgup pgdn", "\033[2~\033[3~\033[5~\033[6~", {Ext(0x52), Ext(0x53), Ext(0x49), Ext(0x51)}},
    {"shift-tab", "\033[Z", {Ext(0x0F)}},
    {"xterm F1-F4", "\033OP\033OQ\033OR\033OS", {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
    {"vt220 F1-F5 (PuTTY)",
     "\033[11~\033[12~\033[13~\033[14~\033[15~",
     {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E), Ext(0x3F)}},
    {"F6-F10", "\033[17~\033[18~\033[19~\033[20~\033[21~", {Ext(0x40), Ext(0x41), Ext(0x42), Ext(0x43), Ext(0x44)}},
    {"F11 F12", "\033[23~\033[24~", {Ext(0x85), Ext(0x86)}},
    {"linux console F1-F5", "\033[[A\033[[B\033[[E", {Ext(0x3B), Ext(0x3C), Ext(0x3F)}},
    {"ctrl arrows and shift F1", "\033[1;5D\033[1;5C\033[1;2P", {Ext(0x73), Ext(0x74), Ext(0x54)}},
    {"ctrl pgup, alt up", "\033[5;5~\033[1;3A", {Ext(0x84), Ext(0x98)}},
    {"alt letters", "\033c\033j\033h\033Q\033m", {Ext(0x2E), Ext(0x24), Ext(0x23), Ext(0x10), Ext(0x32)}},
    {"alt digits", "\0331\0330", {Ext(0x78), Ext(0x81)}},
    {"lone esc after the time-out", "\033", {Ch(27)}},
    {"esc esc", "\033\033", {Ch(27), Ch(27)}},
    {"esc then enter", "\033\r", {Ch(27), Ch(13)}},
    {"esc O alone is alt-O", "\033O", {Ext(0x18)}},
    {"esc [ alone", "\033[", {Ch(27), Ch('[')}},
    {"keys after a sequence", "\033[Ax", {Ext(0x48), Ch('x')}},
    {"unknown sequence dropped", "\033[99~\033[?1;2cq", {Ch('q')}},
    {"keypad application mode", "\033Op\033Oy\033OM\033Ok", {Ch('0'), Ch('9'), Ch(13), Ch('+')}},
    {"utf-8 to code page 437", "\xC3\xA9\xC3\xBC\xE2\x96\x91", {Ch('\x82'), Ch('\x81'), Ch('\xB0')}},
    {"character outside the code page dropped", "\xE2\x82\xAC!", {Ch('!')}},
    {"alt-backspace", "\033\x7f", {Ext(0x0E)}},
};

// Test names may hold only letters, digits and underscores, so other characters are replaced:
// "F6-F10" becomes F6_F10. Two cases must still differ after that, because names in a suite have
// to be unique.
INSTANTIATE_TEST_SUITE_P(Sequences, TerminalKeyDecode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecodeCase>& param) {
                           std::string n;
                           for (const char* p = param.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST(TerminalKeyDecoder, HoldsAnEscapeUntilTheRestArrives) {
  TerminalKeyDecoder decoder;
  std::deque<BiosKey> out;
  // Timeout is not called in this test, so the decoder has to keep the ESC, and then the ESC with
  // its bracket, from one Feed to the next. Only the final B completes the cursor-down key.
  decoder.Feed(std::string("\033"), out);
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(out.empty());
  decoder.Feed(std::string("["), out);
  EXPECT_TRUE(out.empty());
  decoder.Feed(std::string("B"), out);  // split across two reads
  EXPECT_FALSE(decoder.pending());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.front(), Ext(0x50));
}

TEST(TerminalKeyDecoder, Latin1TerminalMapsHighBytes) {
  // The single byte 0xE9 is e-acute in Latin-1 and becomes 0x82 in code page 437, the same key
  // that the two UTF-8 bytes C3 A9 give in the table above.
  EXPECT_EQ(Decode("\xE9", false), (std::vector<BiosKey>{Ch('\x82')}));
}

TEST(TerminalKeyDecoder, AltScanCodesFollowThePcKeyboardRows) {
  // Upper and lower case letters share a code, as they share a key. A result of 0 means that Alt
  // with this character gives no key.
  EXPECT_EQ(AltScanCode('C'), 0x2E);
  EXPECT_EQ(AltScanCode('a'), 0x1E);
  EXPECT_EQ(AltScanCode('l'), 0x26);
  EXPECT_EQ(AltScanCode('p'), 0x19);
  EXPECT_EQ(AltScanCode('z'), 0x2C);
  EXPECT_EQ(AltScanCode('*'), 0);
  EXPECT_EQ(AltScanCode(';'), 0);  // on the keyboard, but Alt with it reports nothing
  // The top row: Alt-1 ... Alt-= are 0x78-0x83.
  EXPECT_EQ(AltScanCode('1'), 0x78);
  // The digit 0 follows 9 on the keyboard row, so it is the tenth key: 0x78 + 9 = 0x81.
  EXPECT_EQ(AltScanCode('0'), 0x81);
  EXPECT_EQ(AltScanCode('-'), 0x82);
  EXPECT_EQ(AltScanCode('='), 0x83);
}

TEST(TerminalKeyDecoder, CursorKeyFinalsNameThePlainCursorKeys) {
  const std::pair<char, std::uint8_t> cases[] = {{'A', scan::kUp},   {'B', scan::kDown}, {'C', scan::kRight},
                                                 {'D', scan::kLeft}, {'H', scan::kHome}, {'F', scan::kEnd},
                                                 {'K', 0},           {'Z', 0},           {'a', 0}};
  // The lookup is case-sensitive: 'A' is cursor up, while 'a' gives 0 like the other finals that
  // name no cursor key.
  for (const auto& [final, code] : cases) EXPECT_EQ(CursorKeyScanCode(final), code) << final;
}

}  // namespace
