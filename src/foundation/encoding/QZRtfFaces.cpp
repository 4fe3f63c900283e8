#include "foundation/encoding/QZRtfFaces.h"

#include <utility>

namespace qz {

namespace {

constexpr const char16_t* kSimplifiedChineseFaces[] = {
    u"宋体",   u"新宋体",  u"黑体",   u"楷体",  u"仿宋",     u"微软雅黑",        u"等线",
    u"SimSun", u"NSimSun", u"SimHei", u"KaiTi", u"FangSong", u"Microsoft YaHei", u"DengXian"};

// The other faces known by name, compared without regard to the case of Latin letters.
constexpr std::pair<const char16_t*, int32_t> kFaces[] = {
    {u"MingLiU", 136},
    {u"PMingLiU", 136},
    {u"DFKai-SB", 136},
    {u"Microsoft JhengHei", 136},
    {u"\u7D30\u660E\u9AD4", 136},              // 細明體
    {u"\u65B0\u7D30\u660E\u9AD4", 136},        // 新細明體
    {u"\u6A19\u6977\u9AD4", 136},              // 標楷體
    {u"\u5FAE\u8EDF\u6B63\u9ED1\u9AD4", 136},  // 微軟正黑體
    {u"MS Mincho", 128},
    {u"MS PMincho", 128},
    {u"MS Gothic", 128},
    {u"MS PGothic", 128},
    {u"Meiryo", 128},
    {u"Yu Gothic", 128},
    {u"Yu Mincho", 128},
    {u"\uFF2D\uFF33 \u660E\u671D", 128},  // ＭＳ 明朝
    {u"Batang", 129},
    {u"Gulim", 129},
    {u"Dotum", 129},
    {u"Malgun Gothic", 129},
};

bool IsHan(WideChar C) noexcept {
  return (C >= 0x3400 && C <= 0x4DBF) || (C >= 0x4E00 && C <= 0x9FFF) ||
         (C >= 0xF900 && C <= 0xFAFF);
}
bool IsKana(WideChar C) noexcept { return C >= 0x3040 && C <= 0x30FF; }
bool IsHangul(WideChar C) noexcept {
  return (C >= 0xAC00 && C <= 0xD7AF) || (C >= 0x1100 && C <= 0x11FF) ||
         (C >= 0x3130 && C <= 0x318F);
}

}  // namespace

std::span<const char16_t* const> SimplifiedChineseFaces() noexcept {
  return kSimplifiedChineseFaces;
}

int32_t RtfCharsetOfFace(WideStringView Face) {
  for (const char16_t* name : kSimplifiedChineseFaces) {
    if (SameText(Face, name)) return 134;
  }
  for (const auto& [name, charset] : kFaces) {
    if (SameText(Face, name)) return charset;
  }
  bool han = false;
  for (const WideChar c : Face) {
    if (IsKana(c)) return 128;
    if (IsHangul(c)) return 129;
    han = han || IsHan(c);
  }
  return han ? 134 : 0;
}

bool IsDoubleByteCharset(int32_t Charset) noexcept {
  return Charset == 128 || Charset == 129 || Charset == 134 || Charset == 136;
}

void AppendRtfRunFont(std::string& Out, int32_t Number, int32_t Charset) {
  const std::string number = std::to_string(Number);
  Out += "\\f";
  Out += number;
  if (IsDoubleByteCharset(Charset)) {
    Out += "\\dbch\\af";
    Out += number;
  }
}

}  // namespace qz
