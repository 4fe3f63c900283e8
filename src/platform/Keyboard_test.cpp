#include "platform/Keyboard.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

struct THookCall {
  int Code;
  uint32_t Key;
  uint32_t Data;
};

TEST(MemoryKeyboard, HooksSeeKeysLatestFirstAndCanSwallowThem) {
  TMemoryKeyboard kb;
  kb.FocusedClass = u"_WwG";
  std::vector<THookCall> older, newer;
  const THookHandle first = kb.SetThreadKeyboardHook([&](int code, uint32_t key, uint32_t data) {
    older.push_back({code, key, data});
    return false;
  });
  const THookHandle second = kb.SetThreadKeyboardHook([&](int code, uint32_t key, uint32_t data) {
    newer.push_back({code, key, data});
    // Alt+F going down is a hot key: swallowed.
    return (data & KF_ALTDOWN_BIT) && !(data & KF_UP_BIT) && key == 'F';
  });
  ASSERT_NE(first, 0);
  ASSERT_NE(second, first);

  kb.KeyDown(VK_MENU);
  EXPECT_TRUE(kb.KeyDown('F'));
  EXPECT_TRUE(kb.IsKeyDown(VK_MENU));
  EXPECT_FALSE(kb.KeyUp('F'));
  kb.KeyUp(VK_MENU);
  EXPECT_FALSE(kb.IsKeyDown(VK_MENU));
  EXPECT_FALSE(kb.Press(VK_DELETE));

  // The newer hook saw every event; the older one all but the swallowed one.
  ASSERT_EQ(newer.size(), 6u);
  EXPECT_EQ(older.size(), 5u);
  const struct {
    uint32_t key;
    bool alt, repeat, up;
  } expected[] = {{VK_MENU, true, false, false},    {'F', true, false, false},
                  {'F', true, true, true},          {VK_MENU, false, true, true},
                  {VK_DELETE, false, false, false}, {VK_DELETE, false, true, true}};
  for (size_t i = 0; i < newer.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(newer[i].Code, HC_ACTION);
    EXPECT_EQ(newer[i].Key, expected[i].key);
    EXPECT_EQ((newer[i].Data & KF_ALTDOWN_BIT) != 0, expected[i].alt);
    EXPECT_EQ((newer[i].Data & KF_REPEAT_BIT) != 0, expected[i].repeat);
    EXPECT_EQ((newer[i].Data & KF_UP_BIT) != 0, expected[i].up);
    EXPECT_EQ(newer[i].Data & 0xFFFF, 1u);
  }
  // The swallowed key never reached the window.
  ASSERT_EQ(kb.Delivered.size(), 5u);
  EXPECT_EQ(kb.Delivered[1].VirtualKey, 'F');
  EXPECT_FALSE(kb.Delivered[1].Down);

  EXPECT_TRUE(kb.Unhook(second));
  EXPECT_FALSE(kb.Unhook(second));
  EXPECT_FALSE(kb.Press('F'));
  EXPECT_EQ(newer.size(), 6u);
}

TEST(MemoryKeyboard, AHookSeesOnlyItsOwnThreadsKeysAndMayUnhookItselfWhileCalled) {
  TMemoryKeyboard kb;
  int calls = 0;
  THookHandle self = 0;
  self = kb.SetThreadKeyboardHook([&](int, uint32_t, uint32_t) {
    ++calls;
    kb.Unhook(self);
    return false;
  });
  std::thread other([&] { kb.Press('A'); });
  other.join();
  EXPECT_EQ(calls, 0);
  kb.Press('A');
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(kb.HookCount(), 0);
  kb.FailHooks = true;
  EXPECT_EQ(kb.SetThreadKeyboardHook([](int, uint32_t, uint32_t) { return false; }), 0);
}

TEST(Keyboard, VirtualKeysGiveTheCharactersOfTheirKeys) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {'A', 'A'},      {'Z', 'Z'},   {'0', '0'},      {0x60, '0'},  {0x69, '9'},
      {VK_SPACE, ' '}, {VK_BACK, 8}, {VK_RETURN, 13}, {0xBD, '-'},  {0xDE, '\''},
      {VK_SHIFT, 0},   {VK_F1, 0},   {VK_DELETE, 0},  {VK_LEFT, 0}, {0xFF, 0},
  };
  for (const auto& [key, ch] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(VirtualKeyToChar(key), ch);
  }
}

}  // namespace
}  // namespace platform
