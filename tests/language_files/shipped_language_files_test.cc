// The language files that ship with the program, as built: each loads as a
// language file (under wine through the Windows loader itself), holds exactly
// its script's texts, and translates every message of the program, keeping
// the placeholders that the program fills in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "make_language_file/resource_script.h"
#include "platform/language_files.h"
#include "runtime/message_texts.h"

namespace nejvetsi::language_file {
namespace {

struct Shipped {
  const char* script;  // the resource script in the source tree
  const char* file;    // the language file the build made from it
  LanguageId language;
};

const Shipped kShipped[] = {
    {NEJVETSI_CZECH_SCRIPT, NEJVETSI_CZECH_FILE, 0x405},
};

StringTables ReadScript(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  const ParseResult result =
      ParseResourceScript(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(result.error, "") << path;
  return result.tables;
}

// The placeholders of a text, in order, with its line ends.
std::u16string Placeholders(std::u16string_view text) {
  std::u16string found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size()) {
      found += text.substr(i, 2);
      ++i;
    } else if (text[i] == u'\r' || text[i] == u'\n') {
      found += text[i];
    }
  }
  return found;
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

TEST(ShippedLanguageFileTest, HoldsItsScriptsTexts) {
  for (const Shipped& shipped : kShipped) {
    const StringTables tables = ReadScript(shipped.script);
    ASSERT_EQ(tables.size(), 1u) << shipped.script << ": one language";
    ASSERT_EQ(tables.begin()->first, shipped.language) << shipped.script;
    const auto& texts = tables.begin()->second;
    const std::string file = shipped.file;
    const auto loaded =
        platform::LanguageFile::Load(std::filesystem::path(file).c_str());
    ASSERT_TRUE(loaded) << file << " does not load as a language file";
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
      std::u16string_view text = u"<none>";
      loaded->FindString(static_cast<uint16_t>(id), &text);
      const auto in_script = texts.find(static_cast<uint16_t>(id));
      EXPECT_EQ(text, in_script == texts.end() ? u"<none>" : in_script->second)
          << file << ", id " << id;
    }
  }
}

TEST(ShippedLanguageFileTest, TranslatesEveryMessageKeepingItsPlaceholders) {
  for (const Shipped& shipped : kShipped) {
    const StringTables tables = ReadScript(shipped.script);
    ASSERT_FALSE(tables.empty());
    const auto& texts = tables.begin()->second;
    bool beyond_ascii = false;
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
      const std::u16string_view own =
          runtime::BuiltInText(static_cast<uint16_t>(id));
      const auto translated = texts.find(static_cast<uint16_t>(id));
      if (own.empty()) {
        EXPECT_EQ(translated, texts.end())
            << shipped.script << ": id " << id << " is no message";
        continue;
      }
      ASSERT_NE(translated, texts.end()) << shipped.script << ": no text for "
                                         << id << " (" << Narrow(own) << ")";
      EXPECT_NE(translated->second, own) << id << " is not translated";
      EXPECT_EQ(Placeholders(translated->second), Placeholders(own))
          << shipped.script << ", id " << id << ": "
          << Narrow(translated->second);
      for (char16_t c : translated->second) beyond_ascii |= c >= 0x80;
    }
    EXPECT_TRUE(beyond_ascii) << shipped.script << ": no diacritics at all";
  }
}

}  // namespace
}  // namespace nejvetsi::language_file
