// The program's application manifest and version resource, read as Windows
// itself reads them: the manifest through an activation context made from
// the program's file (the system's own parser of manifests), the version
// through the version-information calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::wstring Widen(std::string_view text) {
  return std::wstring(text.begin(), text.end());
}

const std::wstring& ProgramFile() {
  static const std::wstring path = Widen(NEJVETSI_PROGRAM_FILE);
  return path;
}

// The manifest a program is started with: resource 1 of type 24.
constexpr WORD kProcessManifest = 1;

class ProgramManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ACTCTXW context = {};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = ProgramFile().c_str();
    context.lpResourceName = MAKEINTRESOURCEW(kProcessManifest);
    context_ = ::CreateActCtxW(&context);
    ASSERT_NE(context_, INVALID_HANDLE_VALUE)
        << "no manifest that the system reads, error " << ::GetLastError();
  }
  void TearDown() override {
    if (context_ != INVALID_HANDLE_VALUE) ::ReleaseActCtx(context_);
  }

  // A setting of the manifest's windowsSettings, or "" when it has none.
  std::wstring Setting(const wchar_t* name_space, const wchar_t* name) {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    if (!::QueryActCtxSettingsW(0, context_, name_space, name, value, 64,
                                &written)) {
      return L"";
    }
    return value;
  }

  HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(ProgramManifestTest, RunsWithTheRightsOfWhoeverStartsIt) {
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
  SIZE_T written = 0;
  ASSERT_TRUE(::QueryActCtxW(0, context_, nullptr,
                             RunlevelInformationInActivationContext, &level,
                             sizeof level, &written))
      << ::GetLastError();
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(level.UiAccess, 0u);
}

// Vista, 7, 8, 8.1 and 10 (and 11, which shares 10's entry).
TEST_F(ProgramManifestTest, NamesEveryWindowsFromVistaOnAsSupported) {
  // clang-format off
  const GUID kSupported[] = {
      {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}},  // Vista
      {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}},  // 7
      {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}},  // 8
      {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}},  // 8.1
      {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}},  // 10
  };
  // clang-format on
  std::vector<uint8_t> buffer(1024);
  SIZE_T written = 0;
  ASSERT_TRUE(::QueryActCtxW(0, context_, nullptr,
                             CompatibilityInformationInActivationContext,
                             buffer.data(), buffer.size(), &written))
      << ::GetLastError();
  DWORD count;
  std::memcpy(&count, buffer.data(), sizeof count);
  EXPECT_EQ(count, std::size(kSupported));
  // Each element is a GUID and its kind, and newer headers than these add a
  // version field to it, so the GUIDs are looked for in what was written.
  const std::string_view written_bytes(
      reinterpret_cast<const char*>(buffer.data()), written);
  for (const GUID& id : kSupported) {
    const std::string_view bytes(reinterpret_cast<const char*>(&id), sizeof id);
    EXPECT_NE(written_bytes.find(bytes), std::string_view::npos)
        << std::hex << id.Data1;
  }
}

TEST_F(ProgramManifestTest, IsLongPathAware) {
  EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                    L"longPathAware"),
            L"true");
}

// The ANSI code page must stay the system's: no activeCodePage, which would
// make it UTF-8.
TEST_F(ProgramManifestTest, LeavesTheAnsiCodePageToTheSystem) {
  EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2019/WindowsSettings",
                    L"activeCodePage"),
            L"");
  // And in the text itself, whatever the system's parser knows of it.
  const HMODULE program = ::LoadLibraryExW(ProgramFile().c_str(), nullptr,
                                           LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr) << ::GetLastError();
  const HRSRC found = ::FindResourceW(
      program, MAKEINTRESOURCEW(kProcessManifest), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const std::string_view text(
      static_cast<const char*>(::LockResource(::LoadResource(program, found))),
      ::SizeofResource(program, found));
  EXPECT_EQ(text.find("activeCodePage"), std::string_view::npos) << text;
  EXPECT_NE(text.find("asInvoker"), std::string_view::npos) << text;
  ::FreeLibrary(program);
}

class ProgramVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size =
        ::GetFileVersionInfoSizeW(ProgramFile().c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource, error " << ::GetLastError();
    info_.resize(size);
    ASSERT_TRUE(
        ::GetFileVersionInfoW(ProgramFile().c_str(), 0, size, info_.data()));
  }

  // The value at path in the version information, or nullptr.
  const void* Value(const wchar_t* path, UINT* length) {
    void* value = nullptr;
    if (!::VerQueryValueW(info_.data(), path, &value, length)) return nullptr;
    return value;
  }
  std::wstring Text(const wchar_t* name) {
    const std::wstring path =
        std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    UINT length = 0;
    const void* value = Value(path.c_str(), &length);
    if (value == nullptr || length == 0) return L"<none>";
    // The length counts the terminating zero.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
  }

  std::vector<uint8_t> info_;
};

TEST_F(ProgramVersionTest, GivesTheProjectsVersion) {
  UINT length = 0;
  const auto* fixed =
      static_cast<const VS_FIXEDFILEINFO*>(Value(L"\\", &length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = MAKELONG(NEJVETSI_VERSION_MINOR, NEJVETSI_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, NEJVETSI_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
  // No date: the same sources give the same file.
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(ProgramVersionTest, NamesTheProductAndDescribesIt) {
  EXPECT_EQ(Text(L"ProductName"), L"nejvetsi");
  EXPECT_EQ(Text(L"ProductVersion"), Widen(NEJVETSI_VERSION));
  EXPECT_EQ(Text(L"FileVersion"), Widen(NEJVETSI_VERSION));
  EXPECT_EQ(Text(L"FileDescription"),
            L"nejvetsi: " + Widen(NEJVETSI_DESCRIPTION));
  EXPECT_EQ(Text(L"OriginalFilename"), L"nejvetsi.exe");
  // In US English, in UTF-16, as the block's name says.
  UINT length = 0;
  const auto* translation =
      static_cast<const WORD*>(Value(L"\\VarFileInfo\\Translation", &length));
  ASSERT_NE(translation, nullptr);
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1200);
}

}  // namespace
