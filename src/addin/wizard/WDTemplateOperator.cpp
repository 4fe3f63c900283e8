#include "addin/wizard/WDTemplateOperator.h"

#include <algorithm>

#include <cmath>

#include "base/QZXClasses.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/text/QZWideStrUtils.h"
#include "wordstore/WordAutomation.h"

namespace qz::addin {

using namespace qz::hosts::word;

namespace {

// Removes the first occurrence of part, when there is one.
void RemoveFirst(WideString& s, WideStringView part) {
  if (const size_t p = s.find(part); p != WideString::npos) s.erase(p, part.size());
}

// Keeps what stands before the first occurrence of part, when there is one.
void CutBefore(WideString& s, WideStringView part) {
  if (const size_t p = s.find(part); p != WideString::npos) s.resize(p);
}

WideString Stars(int count) { return WideString(static_cast<size_t>(count), u'*'); }

}  // namespace

bool CodeHasTemplateKeyword(WideStringView code, int kind) {
  if (kind < 1 || kind > kTemplateKindCount) return false;
  const WideString keyword = WideUpperCase(kTemplateKeywords[kind - 1]);
  return WideUpperCase(Trim(code)).find(keyword) != WideString::npos;
}

std::vector<int> TemplateKindsOfCode(WideStringView code) {
  const WideString upper = WideUpperCase(Trim(code));
  std::vector<int> kinds;
  for (int kind = 1; kind <= kTemplateKindCount; ++kind) {
    if (upper.find(WideUpperCase(kTemplateKeywords[kind - 1])) != WideString::npos) {
      kinds.push_back(kind);
    }
  }
  return kinds;
}

bool IsNotSectionMarkerCode(WideStringView code) {
  if (code.find(kSectionMarkerCode) == WideStringView::npos) return true;
  const WideString upper = UpperCase(code);
  return std::any_of(kTemplateKeywords.begin(), kTemplateKeywords.end(), [&](WideStringView k) {
    return upper.find(UpperCase(k)) != WideString::npos;
  });
}

WideString ReadTemplatePlaceholderCode(WideStringView code) {
  WideString s(code);
  RemoveFirst(s, Format(u"%s %s [", {WideStringView(u" ADDIN"), kTemplateKindWord}));
  RemoveFirst(s, u"Insert");
  RemoveFirst(s, u"]");
  RemoveFirst(s, u"[");
  CutBefore(s, u">");
  CutBefore(s, u"<");
  CutBefore(s, u"here");
  return Trim(s);
}

WideString TemplateTextValue(WideStringView text) {
  WideString s(text);
  if (const size_t p = s.find(u"\r\n"); p != WideString::npos) s.replace(p, 2, u" ");
  return s;
}

// ----- author runs ----------------------------------------------------------------------------

TAuthorRuns::TAuthorRuns(const TQZStyleFont& font)
    : FFont(std::make_unique<TQZStyleFont>()), FRaised(std::make_unique<TQZStyleFont>()) {
  FFont->Assign(font);
  FRaised->Assign(font);
  FRaised->SetSuperscript(true);
}

WideString TAuthorRuns::ToRTF() const {
  if (FRuns.empty()) return {};
  TQZRtfProducer producer;
  for (const TRun& run : FRuns) producer.WriteText(run.Text, run.Raised ? FRaised.get() : FFont.get());
  return producer.GetResult();
}

TAuthorRuns AuthorKindRuns(int kind, const std::vector<TTemplateAuthorRef>& authors,
                           const TQZStyleFont& font) {
  TAuthorRuns runs(font);
  if (!IsAuthorKind(kind) || authors.empty()) return runs;
  const TQZTemplateAuthor& first = *authors.front();
  if (authors.size() == 1) {
    switch (kind) {
      case 7:
      case 8:
        runs.Add(first.Affiliation());
        break;
      case 9:
        runs.Add(first.LastName());
        break;
      default:  // 6, 11, 12, 13
        runs.Add(first.DisplayName());
        break;
    }
    return runs;
  }
  if (kind == 9) {
    runs.Add(first.LastName());
    return runs;
  }
  for (size_t n = 0; n < authors.size(); ++n) {
    const TQZTemplateAuthor& a = *authors[n];
    const int i = static_cast<int>(n) + 1;
    const auto separate = [&] {
      if (i > 1) runs.Add(u", ");
    };
    switch (kind) {
      case 6:
        separate();
        runs.Add(a.TitledName());
        runs.Add(Format(u" %d%s", {i, Stars(i)}), true);
        break;
      case 7:
      case 8:
        separate();
        runs.Add(Format(u"%d", {i}), true);
        runs.Add(a.Affiliation());
        break;
      case 11:
      case 12:
        runs.Add(Format(u" %s", {Stars(i)}));
        if (!a.Address().empty()) runs.Add(Format(u"%s. ", {a.Address()}));
        if (!a.EMail().empty()) runs.Add(Format(u"E-mail: %s. ", {a.EMail()}));
        if (!a.TeleNumber().empty()) runs.Add(Format(u"Telephone: %s. ", {a.TeleNumber()}));
        if (!a.Fax().empty()) runs.Add(Format(u"Fax: %s. ", {a.Fax()}));
        break;
      case 13: {
        separate();
        WideString names;
        for (const WideString* part : {&a.Degree(), &a.FirstName(), &a.MidName(), &a.LastName()}) {
          if (!part->empty()) names += *part + u" ";
        }
        runs.Add(std::move(names));
        runs.Add(Format(u" %d%s", {i, Stars(i)}), true);
        break;
      }
      default:
        break;
    }
  }
  return runs;
}

}  // namespace qz::addin
