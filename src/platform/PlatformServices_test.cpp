#include "platform/PlatformServices.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

using qz::WideString;

TEST(PlatformServicesTest, ScopedMemoryServicesReplaceAndRestore) {
  IMessageBoxes* before = Services().MessageBoxes.get();
  ASSERT_NE(dynamic_cast<TConsoleMessageBoxes*>(before), nullptr);
  {
    TScopedMemoryServices memory;
    EXPECT_EQ(Services().MessageBoxes.get(), &memory.MessageBoxes);
    EXPECT_EQ(Services().Clipboard.get(), &memory.Clipboard);
  }
  EXPECT_EQ(Services().MessageBoxes.get(), before);
}

TEST(MessageBoxesTest, DefaultButtonOfFlags) {
  const std::vector<std::pair<uint32_t, int>> cases = {
      {MB_OK, IDOK},
      {MB_OK | MB_DEFBUTTON3, IDOK},  // beyond the buttons: the first
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& [flags, answer] : cases) EXPECT_EQ(DefaultButtonOf(flags), answer) << flags;
}

TEST(MessageBoxesTest, MemoryBoxesAnswerFromTheScriptThenTheDefault) {
  TMemoryMessageBoxes boxes;
  boxes.Answers = {IDNO};
  EXPECT_EQ(boxes.MessageBox(7, u"t", u"c", MB_YESNO), IDNO);
  EXPECT_EQ(boxes.MessageBox(7, u"t", u"c", MB_YESNO), IDYES);
  ASSERT_EQ(boxes.Calls.size(), 2u);
  EXPECT_EQ(boxes.Calls[0].Owner, 7u);
}

TEST(ProcessClipboardTest, OneOpenerAtATimeAndFormatsByName) {
  TProcessClipboard clipboard;
  const uint32_t rtf = clipboard.RegisterFormat(u"Rich Text Format");
  EXPECT_GE(rtf, 0xC000u);
  EXPECT_EQ(clipboard.RegisterFormat(u"rich text FORMAT"), rtf);
  EXPECT_NE(clipboard.RegisterFormat(u"HTML Format"), rtf);
  EXPECT_EQ(clipboard.RegisterFormat(u""), 0u);

  EXPECT_FALSE(clipboard.SetData(rtf, {1}));  // not open
  ASSERT_TRUE(clipboard.Open());
  bool otherOpened = true;
  std::thread([&] { otherOpened = clipboard.Open(); }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_TRUE(clipboard.Empty());
  EXPECT_TRUE(clipboard.SetData(rtf, {1, 2}));
  EXPECT_TRUE(clipboard.Close());
  EXPECT_EQ(clipboard.GetData(rtf), TClipboardData({1, 2}));
  EXPECT_EQ(clipboard.GetData(CF_TEXT), std::nullopt);
  EXPECT_EQ(clipboard.EnumFormats(), std::vector<uint32_t>({rtf}));
  ASSERT_TRUE(clipboard.Open());
  const uint32_t html = clipboard.RegisterFormat(u"HTML Format");
  EXPECT_TRUE(clipboard.SetData(html, {3}));
  EXPECT_TRUE(clipboard.SetData(CF_TEXT, {4}));
  EXPECT_EQ(clipboard.EnumFormats(), std::vector<uint32_t>({CF_TEXT, rtf, html}));
  EXPECT_TRUE(clipboard.Empty());
  EXPECT_TRUE(clipboard.EnumFormats().empty());
  EXPECT_TRUE(clipboard.Close());
  std::thread([&] { otherOpened = clipboard.Open() && clipboard.Close(); }).join();
  EXPECT_TRUE(otherOpened);
}

// Shared data is what GetData copies, and a reader holding it keeps it through new data and
// an emptied clipboard.
TEST(ProcessClipboardTest, SharedDataStaysAsItWasRead) {
  TProcessClipboard clipboard;
  const uint32_t rtf = clipboard.RegisterFormat(u"Rich Text Format");
  EXPECT_EQ(clipboard.ShareData(rtf), nullptr);
  ASSERT_TRUE(clipboard.Open());
  EXPECT_TRUE(clipboard.SetData(rtf, {1, 2, 3}));
  EXPECT_TRUE(clipboard.Close());
  const auto shared = clipboard.ShareData(rtf);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(*shared, clipboard.GetData(rtf));
  ASSERT_TRUE(clipboard.Open());
  EXPECT_TRUE(clipboard.SetData(rtf, {4}));
  EXPECT_EQ(*shared, TClipboardData({1, 2, 3}));
  EXPECT_TRUE(clipboard.Empty());
  EXPECT_TRUE(clipboard.Close());
  EXPECT_EQ(*shared, TClipboardData({1, 2, 3}));
  EXPECT_EQ(clipboard.ShareData(rtf), nullptr);
  EXPECT_EQ(clipboard.ShareData(CF_TEXT), nullptr);
}

TEST(ModuleResourcesTest, TheDefaultCatalogueIsBuiltIn) {
  TEmbeddedResources resources;
  auto data = resources.FindResource(u"mofile", u"Default");
  ASSERT_TRUE(data.has_value());
  ASSERT_GE(data->size(), 28u);
  const uint32_t magic = (*data)[0] | ((*data)[1] << 8) | ((*data)[2] << 16) |
                         (static_cast<uint32_t>((*data)[3]) << 24);
  EXPECT_EQ(magic, 0x950412DEu);
  EXPECT_FALSE(resources.FindResource(u"MoFile", u"FieldDefsTrans").has_value());
  EXPECT_FALSE(resources.FindResource(u"Other", u"DEFAULT").has_value());
}

}  // namespace
}  // namespace platform
