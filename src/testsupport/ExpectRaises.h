// Checks of a raise that the user sees: the exception's exact class and its message.
//
//   EXPECT_RAISES_MESSAGE(list.Strings(3), EStringListError, u"List index out of bounds (3)");
//
// The statement must raise an exception of exactly that class (not of a class derived from it)
// whose message is exactly the text given. Tests run untranslated, so the message is the
// system's English text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "base/QZXBase.h"

namespace qz::test {

template <class E, class Statement>
::testing::AssertionResult RaisesMessage(Statement&& statement, const char* statementText,
                                         const char* className, WideStringView expected) {
  const std::string want = ::testing::PrintToString(WideString(expected));
  try {
    statement();
  } catch (const Exception& e) {
    const std::string got = ::testing::PrintToString(e.Message());
    if (typeid(e) != typeid(E)) {
      return ::testing::AssertionFailure() << statementText << " raised " << e.ClassName() << " "
                                           << got << ", not " << className << " " << want;
    }
    if (e.Message() != expected) {
      return ::testing::AssertionFailure() << statementText << " raised " << className
                                           << " with the message " << got << ", not " << want;
    }
    return ::testing::AssertionSuccess();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure()
           << statementText << " raised a foreign exception: " << e.what();
  } catch (...) {
    return ::testing::AssertionFailure() << statementText << " raised something unknown";
  }
  return ::testing::AssertionFailure()
         << statementText << " raised nothing; expected " << className << " " << want;
}

}  // namespace qz::test

#define EXPECT_RAISES_MESSAGE(statement, EClass, message) \
  EXPECT_TRUE(::qz::test::RaisesMessage<EClass>([&] { statement; }, #statement, #EClass, message))
#define ASSERT_RAISES_MESSAGE(statement, EClass, message) \
  ASSERT_TRUE(::qz::test::RaisesMessage<EClass>([&] { statement; }, #statement, #EClass, message))
