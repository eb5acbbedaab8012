// page_index.h - the SiteDeck door's page index: CR LF text lines of comments,
// "xpos N" settings and "item X Y "caption" FLAG TARGET" entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dck {

// The field at the start of text (after blanks): a quoted caption without its
// quotes, or the characters up to the next blank.
std::string NextToken(std::string_view text);
// Removes the first field and the blanks behind it (after a quoted field the
// blank stays and goes with the next field).
void DropToken(std::string& text);
// Prefix test, letters compared without case.
bool StartsWithWord(std::string_view text, std::string_view word);
// One pass from the left deleting each ".." pair met.
std::string RemoveDotPairs(std::string_view text);
// A whole text as a number: blanks, a sign, decimal digits or "$" and hex
// digits; anything else is 0. Held modulo 65536.
std::uint16_t ParseNumber(std::string_view text);

// A caption the door parses back as it was written: control characters
// (a CR LF would start a line of its own) and '"' (which ends the caption)
// become blanks.
std::string CaptionText(std::string_view description);

// The new index for a page whose start file is startPage (e.g. MYPAGE\MAIN.HTM):
// every page item (flag 0) naming it, in any letter case, is rewritten in
// place; when none does, an item with the archive's description (as
// CaptionText) is appended. Lines end in CR LF.
std::string RewritePageIndex(std::string_view oldIndex, std::string_view startPage, std::string_view description);

}  // namespace dck
