// The program's file carries exactly the run-time's own message texts as its
// string resources, read back the way a language file is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/language_files.h"
#include "runtime/message_texts.h"

namespace nejvetsi {
namespace {

TEST(ProgramResourcesTest, StringTableIsTheRuntimesOwnTable) {
  const std::string path = NEJVETSI_PROGRAM_FILE;
  const auto program =
      platform::LanguageFile::Load(std::filesystem::path(path).c_str());
  ASSERT_TRUE(program) << path;
  int texts = 0;
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    const std::u16string_view own =
        runtime::BuiltInText(static_cast<uint16_t>(id));
    std::u16string_view found;
    const bool has = program->FindString(static_cast<uint16_t>(id), &found);
    // A string table cannot hold an empty text apart from none at all.
    if (own.empty()) {
      EXPECT_FALSE(has) << "id " << id << " is no text of the run-time";
      continue;
    }
    ++texts;
    ASSERT_TRUE(has) << "id " << id << " is missing";
    EXPECT_EQ(found, own) << "id " << id;
  }
  EXPECT_GT(texts, 0);
}

}  // namespace
}  // namespace nejvetsi
