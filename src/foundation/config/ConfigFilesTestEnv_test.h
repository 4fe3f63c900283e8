// Shared by the tests of configuration files and their lists: a scratch folder for the files, the
// plain text of an encrypted file and back, and a clock fixed at 2024-03-05 14:07:09 so that
// written dates never depend on the machine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/encoding/QZXIOUtils.h"
#include "testsupport/FixedClock.h"
#include "testsupport/TestSupport.h"

namespace qz::test {

class ConfigFilesFixture : public ::testing::Test {
 protected:
  WideString File(const std::string& name) const { return Wide(Dir.Dir() + name); }
  WideString Folder() const { return Wide(Dir.Dir()); }
  // The plain text of an encrypted file.
  WideString Plain(const std::string& name) const {
    WideString text;
    EXPECT_TRUE(LoadUTF8File(File(name), text, true));
    return text;
  }
  void WritePlain(const std::string& name, WideStringView text) const {
    ASSERT_TRUE(SaveUTF8File(File(name), text, true));
  }

  TempDir Dir;
  TFixedClock Clock{2024, 3, 5, 14, 7, 9};
};

}  // namespace qz::test
