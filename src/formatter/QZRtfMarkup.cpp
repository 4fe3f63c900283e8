#include "formatter/QZRtfMarkup.h"

#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>

namespace qz {

const std::array<std::string_view, RunMarkupTagCount> RtfMarkupReplacements = {
    "{\\b ", "}", "{\\i ", "}", "{\\ul ", "}", "{\\strike ", "}", "{\\sub ", "}", "{\\super ", "}",
};

namespace {

// The tags as repair writes them.
constexpr std::array<std::string_view, RunMarkupTagCount> kRepairTags = {
    "<B>", "</B>", "<I>",   "</I>",   "<U>",   "</U>",
    "<K>", "</K>", "<SUB>", "</SUB>", "<SUP>", "</SUP>",
};

constexpr bool IsOpener(int Index) { return Index % 2 == 0; }

const std::array<std::string, 256>& CharTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int c = 0; c < 256; ++c) {
      if (c == 9) {
        t[c] = "\\tab ";
      } else if (c == 10 || c == 13) {
        t[c] = "\r\n\\par\\pard ";
      } else if (c == '\\' || c == '{' || c == '}') {
        t[c] = std::string{'\\', static_cast<char>(c)};
      } else if (c >= 32 && c <= 127) {
        t[c] = std::string(1, static_cast<char>(c));
      } else {
        t[c] = "{\\u" + std::to_string(c) + " ?}";
      }
    }
    return t;
  }();
  return table;
}

// A code unit as an unsigned number, whatever the character type.
template <class CharT>
constexpr uint32_t Unit(CharT c) {
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<CharT>>(c));
}

// The index of the tag that starts at Pos, or -1; Len receives its length.
template <class CharT>
int TagAt(std::basic_string_view<CharT> Text, size_t Pos, size_t& Len) {
  const uint32_t first = Unit(Text[Pos]);
  const auto* tags = first == '['   ? &RunMarkupTagsBracket
                     : first == '<' ? &RunMarkupTagsAngle
                                    : nullptr;
  if (tags == nullptr) return -1;
  const size_t room = Text.size() - Pos;
  for (int i = 0; i < RunMarkupTagCount; ++i) {
    const std::string_view tag = (*tags)[static_cast<size_t>(i)];
    if (tag.size() > room) continue;
    size_t k = 1;
    for (; k < tag.size(); ++k) {
      uint32_t c = Unit(Text[Pos + k]);
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      if (c != static_cast<uint8_t>(tag[k])) break;
    }
    if (k == tag.size()) {
      Len = tag.size();
      return i;
    }
  }
  return -1;
}

struct THit {
  size_t Pos;
  size_t Len;
  int Index;
};

// The next "[" or "<" from Pos on, or the text's size.
size_t NextTagStart(std::string_view Text, size_t Pos) {
  if (Pos >= Text.size()) return Text.size();
  // Documents run to megabytes with hardly a tag in them: memchr outruns a loop by far.
  const char* begin = Text.data() + Pos;
  const size_t count = Text.size() - Pos;
  const void* bracket = std::memchr(begin, '[', count);
  const void* angle =
      std::memchr(begin, '<', bracket ? static_cast<const char*>(bracket) - begin : count);
  const void* first = angle ? angle : bracket;
  return first ? static_cast<size_t>(static_cast<const char*>(first) - Text.data()) : Text.size();
}

size_t NextTagStart(WideStringView Text, size_t Pos) {
  while (Pos < Text.size() && Text[Pos] != u'[' && Text[Pos] != u'<') ++Pos;
  return Pos;
}

template <class CharT>
std::vector<THit> FindTags(std::basic_string_view<CharT> Text) {
  std::vector<THit> hits;
  for (size_t p = NextTagStart(Text, 0); p + 3 <= Text.size(); p = NextTagStart(Text, p)) {
    size_t len = 0;
    const int index = TagAt(Text, p, len);
    if (index < 0) {
      ++p;
      continue;
    }
    hits.push_back({p, len, index});
    p += len;  // no tag starts inside another: tags hold no "[" or "<" after the first
  }
  return hits;
}

template <class CharT>
void AppendAscii(std::basic_string<CharT>& Out, std::string_view Ascii) {
  for (const char c : Ascii) Out += static_cast<CharT>(c);
}

// Where the balancing pass leaves the text: the openers to put before it, in order, and the
// closers to put after it, in order.
struct TBalance {
  std::vector<int> Lead;
  std::vector<int> Trail;
};

TBalance Balance(const std::vector<THit>& Hits) {
  std::vector<int> pending;
  std::vector<int> unmatched;
  for (const THit& h : Hits) {
    if (IsOpener(h.Index)) {
      pending.push_back(h.Index);
      continue;
    }
    auto it = pending.end();
    while (it != pending.begin() && *(it - 1) != h.Index - 1) --it;
    if (it == pending.begin()) {
      unmatched.push_back(h.Index);
    } else {
      pending.erase(it - 1);
    }
  }
  TBalance b;
  // The closers are visited last first and each opener goes before the start, so the first
  // unmatched closer's opener ends up outermost.
  for (const int closer : unmatched) b.Lead.push_back(closer - 1);
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) b.Trail.push_back(*it + 1);
  return b;
}

// The repaired text, written with tags as they stand (or as repair writes new ones), or with
// every tag converted to RTF.
template <class CharT>
std::basic_string<CharT> Rewrite(std::basic_string_view<CharT> Text, const std::vector<THit>& Hits,
                                 bool Convert) {
  const TBalance balance = Balance(Hits);
  std::basic_string<CharT> out;
  out.reserve(Text.size() + Text.size() / 8 + 16);
  auto writeTag = [&](int index, const THit* original) {
    if (Convert) {
      AppendAscii(out, RtfMarkupReplacements[static_cast<size_t>(index)]);
    } else if (original != nullptr) {
      out.append(Text.substr(original->Pos, original->Len));
    } else {
      AppendAscii(out, kRepairTags[static_cast<size_t>(index)]);
    }
  };
  std::vector<int> open;
  // A closer ends the innermost open tag of its effect; tags opened inside that one and still
  // open are closed before it and opened again after it.
  auto close = [&](int closer, const THit* original) {
    auto it = open.end();
    while (it != open.begin() && *(it - 1) != closer - 1) --it;
    if (it == open.begin()) return;  // balancing gave every closer an opener
    const auto inner = static_cast<size_t>(it - open.begin());
    for (size_t j = open.size(); j > inner; --j) writeTag(open[j - 1] + 1, nullptr);
    writeTag(closer, original);
    for (size_t j = inner; j < open.size(); ++j) writeTag(open[j], nullptr);
    open.erase(it - 1);
  };

  for (const int opener : balance.Lead) {
    writeTag(opener, nullptr);
    open.push_back(opener);
  }
  size_t cursor = 0;
  for (const THit& h : Hits) {
    out.append(Text.substr(cursor, h.Pos - cursor));
    cursor = h.Pos + h.Len;
    if (IsOpener(h.Index)) {
      writeTag(h.Index, &h);
      open.push_back(h.Index);
    } else {
      close(h.Index, &h);
    }
  }
  out.append(Text.substr(cursor));
  for (const int closer : balance.Trail) close(closer, nullptr);
  return out;
}

}  // namespace

std::string_view RtfCharEntry(uint8_t Code) { return CharTable()[Code]; }

void AppendRtfChars(RawByteString& Out, WideStringView Text) {
  const auto& table = CharTable();
  // Characters that stand for themselves (32 to 127 but the backslash and braces), the most of
  // any text, go on in stretches, narrowed through a buffer.
  static constexpr std::array<bool, 128> kPlain = [] {
    std::array<bool, 128> table{};
    for (size_t c = 32; c < table.size(); ++c) table[c] = c != '\\' && c != '{' && c != '}';
    return table;
  }();
  const auto plain = [](WideChar c) { return c < kPlain.size() && kPlain[c]; };
  const WideChar* const text = Text.data();
  const size_t size = Text.size();
  WideChar previous = 0;
  for (size_t i = 0; i < size;) {
    if (plain(text[i])) {
      char buffer[256];
      size_t n = 0;
      do {
        buffer[n++] = static_cast<char>(text[i++]);
      } while (i < size && n < sizeof buffer && plain(text[i]));
      Out.append(buffer, n);
      previous = text[i - 1];
      continue;
    }
    const WideChar c = text[i++];
    if (c > 255) {
      char digits[8];
      const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(c)).ptr;
      Out += "{\\u";
      Out.append(digits, end);
      Out += " ?}";
    } else if (!(c == 10 && previous == 13)) {
      Out += table[c];
    }
    previous = c;
  }
}

void AppendRtfText(RawByteString& Out, WideStringView Text, bool ConvertMarkup) {
  const size_t start = Out.size();
  AppendRtfChars(Out, Text);
  const std::string_view encoded = std::string_view(Out).substr(start);
  const std::vector<THit> hits = FindTags(encoded);
  if (hits.empty()) return;
  RawByteString rewritten = Rewrite(encoded, hits, ConvertMarkup);
  Out.resize(start);
  Out += rewritten;
}

RawByteString EncodeRtfText(WideStringView Text, bool ConvertMarkup) {
  RawByteString encoded;
  encoded.reserve(Text.size() + 16);
  AppendRtfText(encoded, Text, ConvertMarkup);
  return encoded;
}

RawByteString RepairRtfMarkup(std::string_view Text) {
  const std::vector<THit> hits = FindTags(Text);
  if (hits.empty()) return RawByteString(Text);
  return Rewrite(Text, hits, false);
}

void RepairRtfMarkupInPlace(RawByteString& Text) {
  const std::vector<THit> hits = FindTags(std::string_view(Text));
  if (!hits.empty()) Text = Rewrite(std::string_view(Text), hits, false);
}

template <class CharT>
bool HasTags(std::basic_string_view<CharT> Text) {
  for (size_t p = NextTagStart(Text, 0); p + 3 <= Text.size(); p = NextTagStart(Text, p + 1)) {
    size_t len = 0;
    if (TagAt(Text, p, len) >= 0) return true;
  }
  return false;
}

bool HasRtfMarkup(std::string_view Text) { return HasTags(Text); }

bool HasRtfMarkup(WideStringView Text) { return HasTags(Text); }

WideString RepairRtfMarkup(WideStringView Text) {
  const std::vector<THit> hits = FindTags(Text);
  if (hits.empty()) return WideString(Text);
  return Rewrite(Text, hits, false);
}

void TrackRtfMarkup(WideStringView Text, std::vector<int>& OpenTags) {
  for (const THit& h : FindTags(Text)) {
    if (IsOpener(h.Index)) {
      OpenTags.push_back(h.Index);
      continue;
    }
    for (auto it = OpenTags.end(); it != OpenTags.begin(); --it) {
      if (*(it - 1) == h.Index - 1) {
        OpenTags.erase(it - 1);
        break;
      }
    }
  }
}

WideString RtfMarkupOpeners(std::span<const int> OpenTags) {
  WideString out;
  for (const int index : OpenTags) AppendAscii(out, kRepairTags[static_cast<size_t>(index)]);
  return out;
}

}  // namespace qz
