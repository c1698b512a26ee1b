// The generator of the program's resource script: a table of awkward texts,
// turned into a resource DLL at build time, reads back text for text.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/language_files.h"

namespace {

struct MessageText {
  uint16_t id;
  const char16_t* text;
};

#include "windows/sample_message_texts.inc"

TEST(MessagesRcTest, EveryTextComesBackAsWritten) {
  const std::string path = NEJVETSI_SAMPLE_MESSAGES_DLL;
  const auto file = nejvetsi::platform::LanguageFile::Load(
      std::filesystem::path(path).c_str());
  ASSERT_TRUE(file) << path;
  for (const MessageText& entry : kMessageTexts) {
    std::u16string_view text;
    ASSERT_TRUE(file->FindString(entry.id, &text)) << "id " << entry.id;
    EXPECT_EQ(text, entry.text) << "id " << entry.id;
  }
  std::u16string_view none;
  EXPECT_FALSE(file->FindString(5, &none));
}

}  // namespace
