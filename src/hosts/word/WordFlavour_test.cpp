// The stand-in as WPS Office's writer: its own name, ProgID and class, so that code written for
// WPS Office finds it and code written for Word does not.
#include <gtest/gtest.h>

#include "hosts/AddinEnvironment.h"
#include "hosts/word/WordApplication.h"

namespace qz::hosts::word {
namespace {

TEST(WordFlavour, EachFlavourRegistersUnderItsOwnIdentity) {
  struct Case {
    TWordFlavour Flavour;
    qz::WideStringView Name;
    qz::WideStringView ProgID;
    qz::WideStringView OtherProgID;
  };
  const Case cases[] = {
      {TWordFlavour::Word, kWordApplicationName, kWordProgID, kWPSProgID},
      {TWordFlavour::WPS, kWPSApplicationName, kWPSProgID, kWordProgID},
  };
  for (const Case& c : cases) {
    TMemoryAddinEnvironment host;
    TMemoryClipboard clipboard;
    auto app = CreateWordApplication({.Clipboard = clipboard, .Flavour = c.Flavour});
    EXPECT_EQ(app->Name(), c.Name);
    const TWordRegistration registration = RegisterWordApplication(host.Com, app);
    auto found = host.Com.GetActiveOleObject(c.ProgID);
    EXPECT_EQ(std::dynamic_pointer_cast<IWordApplication>(found), app);
    EXPECT_THROW(host.Com.GetActiveOleObject(c.OtherProgID), EOleSysError);
    auto made = host.Com.CreateOleObject(c.ProgID, host.Env());
    EXPECT_EQ(std::dynamic_pointer_cast<IWordApplication>(made), app);
    RevokeWordApplication(host.Com, registration);
    EXPECT_THROW(host.Com.GetActiveOleObject(c.ProgID), EOleSysError);
  }
}

}  // namespace
}  // namespace qz::hosts::word
