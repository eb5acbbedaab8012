// page_index.cpp - reading and rewriting the page index line by line.
#include "dck/page_index.h"

#include "common/dosnumber.h"
#include "common/dostext.h"
#include "common/shortstring.h"
#include "dck/archive.h"

namespace dck {
namespace {

// Rewrites a page index line by line so that it holds an item for a given start page.
// RewritePageIndex feeds each line to ProcessLine, which returns it unchanged or rebuilt by
// ItemLine, while one IndexState carries the current xpos, the last and highest rows and whether
// an item was replaced. ProcessLine walks a line by pairing NextToken, which only looks, with
// DropToken, which removes, so the two must stay in step. If no line was replaced, one item is
// appended below the highest row seen.
struct IndexState {
  std::uint16_t xpos = 5;
  std::uint16_t highestRow = 0;
  std::uint16_t previousRow = 0;
  bool replaced = false;
};

std::string ItemLine(std::uint16_t x, std::uint16_t y, std::string_view caption, std::string_view target) {
  std::string line = "item " + std::to_string(x) + " " + std::to_string(y) + " \"" + std::string(caption) + "\" 0 " +
                     std::string(target);
  return common::ShortString(line).str();
}

// The line to write for line (itself unless it is the page's item).
std::string ProcessLine(const std::string& line, std::string_view startPage, IndexState& state) {
  if (!line.empty() && line[0] == ';') return line;
  std::string work = line;
  if (StartsWithWord(work, "xpos")) {
    DropToken(work);
    state.xpos = ParseNumber(work);
  }
  if (!StartsWithWord(work, "item")) return line;
  DropToken(work);                     // the keyword
  (void)ParseNumber(NextToken(work));  // X: the door's column, replaced by xpos
  DropToken(work);
  std::string row = NextToken(work);
  std::uint16_t y;
  // A row of +N counts on from the item before it: after row 5, +2 gives 7. A bare + or +0 steps
  // by 1, and an absolute row resets the base for later relative ones.
  if (!row.empty() && row[0] == '+') {
    DropToken(work);
    std::uint16_t step = ParseNumber(std::string_view(row).substr(1));
    if (step == 0) step = 1;
    state.previousRow = static_cast<std::uint16_t>(state.previousRow + step);
    y = state.previousRow;
  } else {
    y = ParseNumber(row);
    state.previousRow = y;
    DropToken(work);
  }
  if (y > state.highestRow) state.highestRow = y;
  std::string caption = NextToken(work);
  // With "My page" 0 X in work, this leaves a blank before the 0. NextToken skips that blank, and
  // the next drop removes it together with the flag and the blank behind, leaving X.
  DropToken(work);
  std::uint16_t flag = ParseNumber(NextToken(work));
  DropToken(work);
  std::string target = RemoveDotPairs(NextToken(work));
  if (flag == 0 && FoldCase(target) == FoldCase(startPage)) {
    state.replaced = true;
    return ItemLine(state.xpos, y, caption, startPage);
  }
  return line;
}

}  // namespace

std::string NextToken(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '"') {
    std::size_t end = text.find('"', i + 1);
    return std::string(text.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
  }
  std::size_t end = text.find(' ', i);
  return std::string(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
}

void DropToken(std::string& text) {
  auto dropWhile = [&text](auto keepGoing) {
    // Deletes at least one character, then goes on while keepGoing holds.
    do {
      if (!text.empty()) text.erase(0, 1);
    } while (!text.empty() && keepGoing(text[0]));
  };
  if (!text.empty() && text[0] == '"') {
    dropWhile([](char c) { return c != '"'; });
    dropWhile([](char c) { return c == '"'; });
  } else {
    dropWhile([](char c) { return c != ' '; });
    dropWhile([](char c) { return c == ' '; });
  }
}

bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  return common::UpperAscii(text.substr(0, word.size())) == common::UpperAscii(word);
}

std::string RemoveDotPairs(std::string_view text) {
  std::string s(text);
  for (std::size_t p = 0; p + 1 < s.size(); ++p) {
    if (s[p] == '.' && s[p + 1] == '.') s.erase(p, 2);
  }
  return s;
}

std::uint16_t ParseNumber(std::string_view text) {
  const auto number = common::ParseDosNumber(text);
  return number ? number->Low16() : 0;
}

std::string CaptionText(std::string_view description) {
  std::string out(description);
  for (char& c : out) {
    // Without the cast a byte such as 0x84 is negative where char is signed; it would count as
    // below 0x20 and accented letters would be blanked.
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"') c = ' ';
  }
  return out;
}

std::string RewritePageIndex(std::string_view oldIndex, std::string_view startPage, std::string_view description) {
  common::DosTextReader reader{std::string(oldIndex)};
  IndexState state;
  std::string out;
  do {
    std::string line = reader.ReadLine();
    out += ProcessLine(line, startPage, state);
    out += "\r\n";
  } while (!reader.Eof());
  state.highestRow = static_cast<std::uint16_t>(state.highestRow + 1);
  // With items on rows 3 and 7 the new one goes on row 8, and with no items at all on row 1. Its
  // column is the last xpos in the index, or 5 when none was set.
  if (!state.replaced) out += ItemLine(state.xpos, state.highestRow, CaptionText(description), startPage) + "\r\n";
  return out;
}

}  // namespace dck
