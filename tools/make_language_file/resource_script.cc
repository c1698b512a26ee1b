/*
 * Turns the text of a resource script into string tables, language by language, in one forward
 * pass. Parser::Run reads a statement at a time and hands each to a method that moves the shared
 * position on. Text goes from script bytes through the escapes and a UTF-8 decoder into UTF-16.
 * The code page and the default language are state, so a directive or LANGUAGE statement affects
 * only what comes after it. The first error recorded stops the parse, and the caller then gets
 * that message and no tables.
 */
#include "make_language_file/resource_script.h"

#include <optional>
#include <vector>

namespace nejvetsi::language_file {
namespace {

constexpr uint32_t kUtf8CodePage = 65001;
// The most UTF-16 units a string table's length prefix can count.
constexpr size_t kMaxStringLength = 0xFFFF;

// Plain ASCII comparisons, so the result does not depend on the locale, and bytes of 0x80 and up,
// negative where char is signed, match nothing.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
         c == '\v';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Valid only for a character that passed IsHexDigit. Setting bit 0x20 folds capitals to small
// letters: 'B' becomes 'b', which gives 1 + 10 = 11.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsWordPart(char c) { return IsWordStart(c) || IsDigit(c); }

// text in double quotes, for a message.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Appends code point c to out as UTF-16.
void AppendUtf16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    // Past 0xFFFF a character takes two units, each carrying 10 bits. U+1F600 leaves 0xF600 here,
    // whose high bits 0x3D give 0xD83D and low bits 0x200 give 0xDE00.
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Decodes the UTF-8 bytes as UTF-16; false when they are not well-formed
// UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
bool DecodeUtf8(std::string_view bytes, std::u16string* out) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length;
    char32_t c;
    // The smallest code point that needs this many bytes. A smaller result is an overlong form: C0
    // 80 decodes to 0, below 0x80, and is refused.
    char32_t least;
    if (lead < 0x80) {
      length = 1, c = lead, least = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is refused and not read past it.
    if (bytes.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    AppendUtf16(c, out);
    i += length;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(std::string_view script) : script_(script) {}

  ParseResult Run() {
    ParseResult result;
    while (error_.empty()) {
      SkipBlanks();
      // SkipBlanks itself can fail, on a comment left open, so the error is tested again before
      // anything is read.
      if (!error_.empty() || AtEnd()) break;
      if (Peek() == '#') {
        Directive();
        continue;
      }
      std::string_view word = Word();
      if (word.empty()) {
        Fail("a statement expected here");
      } else if (EqualsIgnoringCase(word, "LANGUAGE")) {
        if (auto language = LanguageArguments()) language_ = *language;
      } else if (EqualsIgnoringCase(word, "STRINGTABLE")) {
        StringTable(&result.tables);
      } else {
        Fail(Quoted(word) +
             " is not understood here: a language file holds only "
             "LANGUAGE and STRINGTABLE statements");
      }
    }
    if (!error_.empty()) {
      // Tables read before the error are dropped, so a script is taken whole or not at all. This
      // also lets the methods below return at once on failure and leave half-built text behind.
      result.tables.clear();
      result.error = error_;
    }
    return result;
  }

 private:
  bool AtEnd() const { return at_ >= script_.size(); }
  char Peek() const { return AtEnd() ? '\0' : script_[at_]; }
  char PeekAt(size_t ahead) const {
    return at_ + ahead < script_.size() ? script_[at_ + ahead] : '\0';
  }
  void Advance() {
    // The one place that counts lines. It reads the current character unchecked, so callers must
    // know that the end has not been reached.
    if (script_[at_] == '\n') ++line_;
    ++at_;
  }

  void Fail(const std::string& what) { FailAt(line_, what); }
  // For what is missing after a statement's start: the blanks skipped to
  // find it may have passed line ends.
  void FailAt(size_t line, const std::string& what) {
    // The first error wins: a later one is often only a consequence of it and would hide the real
    // place.
    if (error_.empty()) error_ = std::to_string(line) + ": " + what;
  }

  // Blanks, line ends and both kinds of comments.
  void SkipBlanks() {
    while (!AtEnd()) {
      if (IsSpace(Peek())) {
        Advance();
      } else if (Peek() == '/' && PeekAt(1) == '/') {
        while (!AtEnd() && Peek() != '\n') Advance();
      } else if (Peek() == '/' && PeekAt(1) == '*') {
        const size_t first_line = line_;
        Advance(), Advance();
        while (!AtEnd() && !(Peek() == '*' && PeekAt(1) == '/')) Advance();
        if (AtEnd()) {
          // The scan has run to the end of the script, so the line is set back to where the
          // comment opened, for the message.
          line_ = first_line;
          Fail("comment not closed");
          return;
        }
        Advance(), Advance();
      } else {
        return;
      }
    }
  }

  // Returns a view into the script, or an empty one with nothing consumed when no word starts
  // here. A word holds no line end, so the line count does not change.
  std::string_view Word() {
    const size_t start = at_;
    if (!IsWordStart(Peek())) return {};
    while (IsWordPart(Peek())) Advance();
    return script_.substr(start, at_ - start);
  }

  // `#pragma code_page(N)`; any other directive would need a preprocessor.
  void Directive() {
    // The whole line is taken up to its line end, which is left for SkipBlanks to count.
    const size_t start = at_;
    while (!AtEnd() && Peek() != '\n') Advance();
    std::string_view text = script_.substr(start, at_ - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::string compact;
    for (char c : text) {
      if (c != ' ' && c != '\t') compact += c;
    }
    constexpr std::string_view kPragma = "#pragmacode_page(";
    if (compact.size() > kPragma.size() &&
        compact.compare(0, kPragma.size(), kPragma) == 0 &&
        compact.back() == ')') {
      const std::string number =
          compact.substr(kPragma.size(), compact.size() - kPragma.size() - 1);
      if (number == std::to_string(kUtf8CodePage)) {
        // Holds from here to the end of the script. Literals already read were checked under the
        // earlier setting.
        utf8_ = true;
        return;
      }
      Fail("code page " + number +
           " is not known here: write the script in UTF-8, with "
           "#pragma code_page(65001)");
      return;
    }
    Fail(Quoted(text) +
         ": the only directive understood is #pragma code_page(65001)");
  }

  // A number: decimal or 0x hexadecimal, with an optional L or U suffix.
  std::optional<uint32_t> Number(const char* what) {
    SkipBlanks();
    if (!IsDigit(Peek())) {
      Fail(std::string(what) + " expected here");
      return std::nullopt;
    }
    uint64_t value = 0;
    if (Peek() == '0' && (PeekAt(1) == 'x' || PeekAt(1) == 'X')) {
      Advance(), Advance();
      if (!IsHexDigit(Peek())) {
        Fail("a hexadecimal digit expected after 0x");
        return std::nullopt;
      }
      // Stopping as soon as the value passes 32 bits keeps the 64-bit sum from overflowing,
      // however many digits follow. The value that is too large is then refused below.
      while (IsHexDigit(Peek()) && value <= 0xFFFFFFFF) {
        value = value * 16 + static_cast<uint64_t>(HexValue(Peek()));
        Advance();
      }
    } else {
      while (IsDigit(Peek()) && value <= 0xFFFFFFFF) {
        value = value * 10 + static_cast<uint64_t>(Peek() - '0');
        Advance();
      }
    }
    while (Peek() == 'L' || Peek() == 'l' || Peek() == 'U' || Peek() == 'u') {
      Advance();
    }
    // A letter, digit or underscore right after the number, as in 12ab, makes it an error instead
    // of two tokens.
    if (value > 0xFFFFFFFF || IsWordPart(Peek())) {
      Fail(std::string(what) + " is not a number of 32 bits");
      return std::nullopt;
    }
    return static_cast<uint32_t>(value);
  }

  // Consumes a comma if one is next and reports whether it did; the caller decides whether it was
  // required.
  bool Comma() {
    SkipBlanks();
    if (Peek() == ',') {
      Advance();
      return true;
    }
    return false;
  }

  // "primary, sublanguage" after LANGUAGE.
  std::optional<LanguageId> LanguageArguments() {
    const size_t line = line_;
    auto primary = Number("a primary language");
    if (!primary) return std::nullopt;
    if (!Comma()) {
      FailAt(line, "LANGUAGE takes a primary language, a comma and a sublanguage");
      return std::nullopt;
    }
    auto sublanguage = Number("a sublanguage");
    if (!sublanguage) return std::nullopt;
    // These limits are the 10 and 6 bits of a 16-bit language id, so the parts cannot overlap. For
    // example, 0x09 and 0x02 give 2 << 10 | 9 = 0x809.
    if (*primary > 0x3FF || *sublanguage > 0x3F) {
      FailAt(line, "LANGUAGE: the primary language is at most 0x3FF and the "
           "sublanguage at most 0x3F");
      return std::nullopt;
    }
    return static_cast<LanguageId>(*sublanguage << 10 | *primary);
  }

  // One string literal, at the opening quote or at the L before it; its
  // text is appended to out.
  bool StringLiteral(std::u16string* out) {
    const bool wide = Peek() == 'L' || Peek() == 'l';
    if (wide) Advance();
    Advance();  // the opening quote
    // A narrow string is bytes of the script's code page; escapes give bytes
    // too. A wide one is characters; its escapes give UTF-16 units.
    std::string bytes;
    // Decodes the bytes gathered so far. They are held back until then because one character may
    // come from several bytes or escapes: in a narrow string, \xC3\xA9 becomes the single unit
    // 0x00E9.
    auto flush = [&]() {
      if (bytes.empty()) return true;
      bool ascii = true;
      for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      if (!ascii && !utf8_) {
        Fail("text beyond ASCII needs #pragma code_page(65001) before it, "
             "and the script in UTF-8");
        return false;
      }
      if (!DecodeUtf8(bytes, out)) {
        Fail("the text is not UTF-8");
        return false;
      }
      bytes.clear();
      return true;
    };
    // A wide escape is a finished UTF-16 unit and goes straight to the output, so the bytes before
    // it must be flushed first to keep the text in order.
    auto unit = [&](uint32_t value) {
      if (wide) {
        if (!flush()) return false;
        out->push_back(static_cast<char16_t>(value));
      } else {
        bytes.push_back(static_cast<char>(value));
      }
      return true;
    };
    while (true) {
      if (AtEnd() || Peek() == '\n') {
        Fail("string not closed on its line");
        return false;
      }
      const char c = Peek();
      Advance();
      if (c == '"') {
        if (Peek() != '"') break;  // a doubled quote stands for one
        Advance();
        bytes.push_back('"');
        continue;
      }
      if (c != '\\') {
        bytes.push_back(c);
        continue;
      }
      const char kind = Peek();
      // A backslash at the end of a line does not continue the string on the next one.
      if (AtEnd() || kind == '\n') {
        Fail("string not closed on its line");
        return false;
      }
      Advance();
      uint32_t value = 0;
      switch (kind) {
        case 'a': value = 0x07; break;
        case 'b': value = 0x08; break;
        case 'f': value = 0x0C; break;
        case 'n': value = 0x0A; break;
        case 'r': value = 0x0D; break;
        case 't': value = 0x09; break;
        case 'v': value = 0x0B; break;
        case '\\': case '"': case '\'': case '?': value = uint8_t(kind); break;
        case 'x': {
          // Two hexadecimal digits in a narrow string, four in a wide one.
          const int most = wide ? 4 : 2;
          int digits = 0;
          while (digits < most && IsHexDigit(Peek())) {
            value = value * 16 + static_cast<uint32_t>(HexValue(Peek()));
            Advance(), ++digits;
          }
          if (digits == 0) {
            Fail("a hexadecimal digit expected after \\x");
            return false;
          }
          break;
        }
        default:
          if (kind >= '0' && kind <= '7') {
            value = static_cast<uint32_t>(kind - '0');
            // At most three octal digits in all, so \101 is 65. Three digits can reach 511, hence
            // the check for a narrow string, where \400 would be 256.
            for (int digits = 1; digits < 3 && Peek() >= '0' && Peek() <= '7';
                 ++digits) {
              value = value * 8 + static_cast<uint32_t>(Peek() - '0');
              Advance();
            }
            if (!wide && value > 0xFF) {
              Fail("an octal escape beyond a byte in a narrow string");
              return false;
            }
            break;
          }
          Fail(std::string("unknown escape \\") + kind);
          return false;
      }
      if (!unit(value)) return false;
    }
    // Decodes what follows the last wide escape, or the whole of a narrow string. Each literal
    // ends decoded, so a UTF-8 sequence cannot be split between two adjacent ones.
    return flush();
  }

  bool AtStringLiteral() const {
    return Peek() == '"' ||
           ((Peek() == 'L' || Peek() == 'l') && PeekAt(1) == '"');
  }

  void StringTable(StringTables* tables) {
    // A copy, so a LANGUAGE option inside this table leaves the default for later tables
    // unchanged.
    LanguageId language = language_;
    // Options before the body: a language of the table's own, and the
    // memory flags and numbers that tell Windows 3 how to load it.
    while (true) {
      SkipBlanks();
      if (!error_.empty()) return;
      if (Peek() == '{') break;
      const size_t start = at_;
      std::string_view word = Word();
      if (EqualsIgnoringCase(word, "BEGIN")) break;
      if (EqualsIgnoringCase(word, "LANGUAGE")) {
        auto own = LanguageArguments();
        if (!own) return;
        language = *own;
      } else if (EqualsIgnoringCase(word, "CHARACTERISTICS") ||
                 EqualsIgnoringCase(word, "VERSION")) {
        if (!Number("a number")) return;
      } else if (EqualsIgnoringCase(word, "DISCARDABLE") ||
                 EqualsIgnoringCase(word, "PURE") ||
                 EqualsIgnoringCase(word, "IMPURE") ||
                 EqualsIgnoringCase(word, "MOVEABLE") ||
                 EqualsIgnoringCase(word, "FIXED") ||
                 EqualsIgnoringCase(word, "PRELOAD") ||
                 EqualsIgnoringCase(word, "LOADONCALL")) {
      } else {
        // Goes back to the start of the unexpected word. No line end was passed, so line_ still
        // fits.
        at_ = start;
        Fail("BEGIN expected after STRINGTABLE");
        return;
      }
    }
    // The loop above leaves a brace unread but has already consumed the word BEGIN.
    if (Peek() == '{') Advance();
    // Tables of the same language share one map, so their strings merge and an id repeated in a
    // later table is found too.
    std::map<uint16_t, std::u16string>& table = (*tables)[language];
    while (true) {
      SkipBlanks();
      if (!error_.empty()) return;
      if (AtEnd()) {
        Fail("END expected before the end of the script");
        return;
      }
      if (Peek() == '}') {
        Advance();
        return;
      }
      // The L of a wide literal also starts a word, so it is excluded here and reported below as a
      // missing id.
      if (IsWordStart(Peek()) && !AtStringLiteral()) {
        std::string_view word = Word();
        if (EqualsIgnoringCase(word, "END")) return;
        Fail(Quoted(word) +
             ": a string id expected (ids are numbers here)");
        return;
      }
      const size_t id_line = line_;
      auto id = Number("a string id");
      if (!id) return;
      if (*id > 0xFFFF) {
        Fail("string id " + std::to_string(*id) + " is beyond 65535");
        return;
      }
      // The result is ignored because the comma is optional.
      Comma();
      SkipBlanks();
      if (!AtStringLiteral()) {
        FailAt(id_line, "a string expected after id " + std::to_string(*id));
        return;
      }
      std::u16string text;
      while (AtStringLiteral()) {
        if (!StringLiteral(&text)) return;
        SkipBlanks();
      }
      // Measured after adjacent literals are joined, in UTF-16 units, so a character past U+FFFF
      // counts twice.
      if (text.size() > kMaxStringLength) {
        FailAt(id_line, "string " + std::to_string(*id) + " is longer than 65535 units");
        return;
      }
      // emplace does not replace an existing entry, and its false result is what reveals the
      // duplicate.
      if (!table.emplace(static_cast<uint16_t>(*id), std::move(text)).second) {
        FailAt(id_line, "string id " + std::to_string(*id) +
             " is given twice for one language");
        return;
      }
    }
  }

  // Not owned: the script's bytes must outlive the parser.
  std::string_view script_;
  size_t at_ = 0;
  size_t line_ = 1;
  bool utf8_ = false;
  // The language of STRINGTABLEs without one of their own: neutral until a
  // LANGUAGE statement sets it.
  LanguageId language_ = 0;
  // Empty while all is well. Once set, it also ends the loops in Run and StringTable.
  std::string error_;
};

}  // namespace

ParseResult ParseResourceScript(std::string_view script) {
  // A UTF-8 byte order mark, as some editors write one.
  if (script.substr(0, 3) == "\xEF\xBB\xBF") script.remove_prefix(3);
  // The result holds its own strings, so the script is needed only during this call.
  return Parser(script).Run();
}

}  // namespace nejvetsi::language_file
