// console.cpp - code page 437 console text over a byte stream.
#include "dck/console.h"

#include "common/cp437.h"
#include "common/shortstring.h"
#include "platform/host/files.h"

namespace dck {

// Turns code page 437 text into what the terminal can show, and typed replies back into code page
// 437. The utf8_ flag decides whether Write and ReadLine convert, and terminal_ whether the screen
// is cleared and who ends the prompt's line. The locale test stops at the first variable that is
// not empty, so LC_ALL=C hides a LANG of en_US.UTF-8.
bool LocaleIsUtf8() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto value = platform::GetEnv(name);
    if (value && !value->empty()) {
      locale = *value;
      break;
    }
  }
  locale = common::UpperAscii(locale);
  return locale.find("UTF-8") != std::string::npos || locale.find("UTF8") != std::string::npos;
}

void Console::Write(std::string_view cp437) {
  std::string shown;
  shown.reserve(cp437.size());
  for (char ch : cp437) {
    auto byte = static_cast<std::uint8_t>(ch);
    bool control = byte < 0x20 || byte == 0x7F;
    // Without UTF-8, bytes from 0x80 up pass unchanged and control bytes become "?". A line feed
    // counts as a control byte too, which is why Line sends its own straight to out_.
    if (utf8_ && (byte >= 0x80 || control)) {
      common::AppendUtf8(shown, common::Cp437ToUnicode(byte));
    } else if (control) {
      shown.push_back('?');
    } else {
      shown.push_back(ch);
    }
  }
  out_ << shown;
  out_.flush();
}

void Console::Line(std::string_view cp437) {
  Write(cp437);
  out_ << '\n';
  out_.flush();
}

void Console::ClearScreen() {
  if (!terminal_) return;
  out_ << "\033[2J\033[H";  // erase the screen, cursor home
  out_.flush();
}

bool Console::ReadLine(std::string& line, bool cp437) {
  line.clear();
  if (!std::getline(in_, line)) {
    if (terminal_) out_ << '\n';
    return false;
  }
  // getline removes only the line feed, so a CR LF ending leaves its CR here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A reply from a pipe is not echoed: end the prompt's line ourselves.
  if (!terminal_) out_ << '\n';
  // Converted before the cut, so the 255 bytes count code page characters: an umlaut is two bytes
  // in UTF-8 but one here.
  if (cp437 && utf8_) line = Utf8ToCp437(line);
  if (line.size() > common::ShortString::kMaxLength) line.resize(common::ShortString::kMaxLength);
  return true;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  common::Utf8Decoder decoder;
  for (char ch : utf8) {
    auto cp = decoder.Feed(static_cast<std::uint8_t>(ch));
    // No character is complete yet: its remaining bytes are still to come.
    if (!cp) continue;
    auto byte = common::UnicodeToCp437(*cp);
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

}  // namespace dck
