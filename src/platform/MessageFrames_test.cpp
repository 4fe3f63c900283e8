#include "platform/MessageFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::string_literals;

TMessageFrame CopyDataFrame(uint64_t id, std::string bytes) {
  TMessageFrame f;
  f.Kind = TFrameKind::fkSend;
  f.Message = TWindowMessage{WM_COPYDATA, 7, 0, id, std::move(bytes)};
  return f;
}

TEST(MessageFramesTest, TheLayoutByteForByte) {
  const std::string bytes = EncodeMessageFrame(CopyDataFrame(6, "ab\0"s));
  const std::string expected = "QZWM"s + "\x01\x00"s + "\x01\x00"s + "\x4A\x00\x00\x00"s +
                               "\x03\x00\x00\x00"s + "\x07\x00\x00\x00\x00\x00\x00\x00"s +
                               "\x00\x00\x00\x00\x00\x00\x00\x00"s +
                               "\x06\x00\x00\x00\x00\x00\x00\x00"s + "ab\0"s;
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(EncodeFrameAnswer(-2), "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s);
}

TEST(MessageFramesTest, GoodFramesComeBackAsTheyWere) {
  std::vector<TMessageFrame> frames;
  frames.push_back(CopyDataFrame(10, "abc\0"s));
  frames.push_back(CopyDataFrame(0, ""));
  frames.push_back(CopyDataFrame(~0ull, std::string(kMaxFramePayload, 'x')));
  TMessageFrame post;
  post.Kind = TFrameKind::fkPost;
  post.Message = TWindowMessage{WM_USER + 72, ~0ull, -1, 0, {}};
  frames.push_back(post);
  TMessageFrame send;
  send.Message = TWindowMessage{WM_USER + 81, 13, 0, 0, {}};
  frames.push_back(send);
  for (const TMessageFrame& f : frames) {
    SCOPED_TRACE(f.Message.Msg);
    TMessageFrame back;
    ASSERT_EQ(DecodeMessageFrame(EncodeMessageFrame(f), back), TFrameStatus::fsComplete);
    EXPECT_EQ(back.Kind, f.Kind);
    EXPECT_EQ(back.Message.Msg, f.Message.Msg);
    EXPECT_EQ(back.Message.WParam, f.Message.WParam);
    EXPECT_EQ(back.Message.LParam, f.Message.LParam);
    EXPECT_EQ(back.Message.CopyDataId, f.Message.CopyDataId);
    EXPECT_EQ(back.Message.CopyData, f.Message.CopyData);
  }
}

TEST(MessageFramesTest, BadFramesAreRefusedWhole) {
  const std::string good = EncodeMessageFrame(CopyDataFrame(6, "abc"));
  auto patched = [&](size_t offset, std::string bytes) {
    std::string f = good;
    f.replace(offset, bytes.size(), bytes);
    return f;
  };
  TMessageFrame postCopy = CopyDataFrame(1, "x");
  postCopy.Kind = TFrameKind::fkPost;
  TMessageFrame payloadOnPlain;
  payloadOnPlain.Message = TWindowMessage{WM_USER, 0, 0, 0, "x"};
  TMessageFrame idOnPlain;
  idOnPlain.Message = TWindowMessage{WM_USER, 0, 0, 5, {}};
  struct Case {
    const char* Name;
    std::string Bytes;
    TFrameStatus Status;
  };
  const std::vector<Case> cases = {
      {"empty", "", TFrameStatus::fsShort},
      {"header cut", good.substr(0, kFrameHeaderSize - 1), TFrameStatus::fsShort},
      {"payload cut", good.substr(0, good.size() - 1), TFrameStatus::fsShort},
      {"trailing byte", good + "!", TFrameStatus::fsMalformed},
      {"magic", patched(0, "QZWX"), TFrameStatus::fsMalformed},
      {"version", patched(4, "\x02\x00"s), TFrameStatus::fsMalformed},
      {"kind 0", patched(6, "\x00\x00"s), TFrameStatus::fsMalformed},
      {"kind 3", patched(6, "\x03\x00"s), TFrameStatus::fsMalformed},
      {"over the cap", patched(12, "\x01\x00\x10\x00"s), TFrameStatus::fsTooLong},
      {"size 4 GiB", patched(12, "\xFF\xFF\xFF\xFF"s), TFrameStatus::fsTooLong},
      {"posted copy data", EncodeMessageFrame(postCopy), TFrameStatus::fsMalformed},
      {"payload on a plain message", EncodeMessageFrame(payloadOnPlain), TFrameStatus::fsMalformed},
      {"id on a plain message", EncodeMessageFrame(idOnPlain), TFrameStatus::fsMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMessageFrame frame;
    frame.Message.Msg = 12345;
    EXPECT_EQ(DecodeMessageFrame(c.Bytes, frame), c.Status);
    EXPECT_EQ(frame.Message.Msg, 12345u);  // left alone
  }
}

TEST(MessageFramesTest, AnswersAreExactlyEightBytes) {
  EXPECT_EQ(DecodeFrameAnswer(EncodeFrameAnswer(1)), 1);
  EXPECT_EQ(DecodeFrameAnswer(EncodeFrameAnswer(INT64_MIN)), INT64_MIN);
  EXPECT_EQ(DecodeFrameAnswer("1234567"), std::nullopt);
  EXPECT_EQ(DecodeFrameAnswer("123456789"), std::nullopt);
  EXPECT_EQ(DecodeFrameAnswer(""), std::nullopt);
}

}  // namespace
}  // namespace platform
