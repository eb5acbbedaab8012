// console.h - the archive tools' console text: code page 437 on the screen,
// UTF-8 on a UTF-8 terminal; replies read a line at a time from a terminal or a pipe.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace dck {

// True when the locale the user runs in (LC_ALL, else LC_CTYPE, else LANG) is UTF-8.
bool LocaleIsUtf8();

class Console {
 public:
  // utf8: show code page 437 as UTF-8; terminal: replies come from a person
  // at a terminal (the screen may be cleared).
  Console(std::istream& in, std::ostream& out, bool utf8, bool terminal)
      : in_(in), out_(out), utf8_(utf8), terminal_(terminal) {}

  // Code page 437 text. Control bytes never reach the terminal as such:
  // they show as their screen glyphs (UTF-8) or as "?".
  void Write(std::string_view cp437);
  void Line(std::string_view cp437 = {});
  void ClearScreen();
  // One reply line without its line end, cut to 255 bytes; false at the end
  // of input. Text is given back as code page 437 when cp437 is set (a
  // caption), as typed otherwise (a path).
  bool ReadLine(std::string& line, bool cp437);

  bool terminal() const { return terminal_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  bool utf8_;
  bool terminal_;
};

// Code page 437 text from UTF-8 input; characters the code page lacks become "?".
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace dck
