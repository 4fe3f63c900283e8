// Shows the stand-in word processor on Linux: a small document built through its object model
// the way the add-ins build one (text, two citation fields with their codes and formatted
// results pasted as RTF from the clipboard, their data in document variables, a footnote, a
// bibliography field whose entries carry hidden bookmarks, the descriptive variables), saved as
// RTF, opened again and shown.
//
//   qzworddemo [FILE]
//
// Without FILE the document goes to "qzworddemo.rtf" in the current folder. The file opens in
// other word processors.
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/app/Common.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;
using qz::WideString;
using qz::WideStringView;

namespace {

void Print(WideStringView text) {
  const std::string line = qz::WideToUTF8(text);
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// A story's text with its markers shown: fields as {code|result}, notes' references as [n],
// paragraph marks as line ends.
WideString Shown(WideStringView text) {
  WideString shown;
  int note = 0;
  for (const qz::WideChar c : text) {
    switch (c) {
      case 0x13:
        shown += u'{';
        break;
      case 0x14:
        shown += u'|';
        break;
      case 0x15:
        shown += u'}';
        break;
      case 0x02:
        shown += u"[" + qz::IntToStr(++note) + u"]";
        break;
      case u'\r':
        shown += u"\n  ";
        break;
      default:
        shown += c;
    }
  }
  return shown;
}

struct TCitation {
  WideString Id;
  WideString Result;  // RTF of the formatted citation
  WideString Data;    // the citation's groups
};

// Puts the RTF on the clipboard and pastes it over the range, as the add-ins write results.
void PasteRtf(IWordRange& range, const std::string& rtf) {
  if (!qz::CopyRTFToClipboard(rtf)) throw qz::Exception(u"The clipboard is not available");
  range.Paste();
}

// A citation field at the end of the text before the final paragraph mark, made as the add-ins
// make one: a field, then its code rewritten to an ADDIN code and updated.
void InsertCitation(IWordDocument& doc, const TCitation& citation) {
  auto end = doc.Content();
  end->SetStart(end->End() - 1);
  end->Collapse(wdCollapseStart);
  auto field = doc.Fields()->Add(*end, wdFieldComments, u"QZ.Ref", true);
  field->Code()->SetText(u" ADDIN QZ.Ref." + citation.Id);
  field->Update();
  PasteRtf(*field->Result(), qz::WideToUTF8(citation.Result));
  // The data lives in a variable named by kind and ID: the complete code with the data.
  doc.Variables()->Add(u"QZ.Ref" + citation.Id, u" ADDIN QZ.Ref." + citation.Id + citation.Data);
}

void Append(IWordDocument& doc, WideStringView text) {
  auto end = doc.Content();
  end->SetStart(end->End() - 1);
  end->Collapse(wdCollapseStart);
  end->SetText(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: qzworddemo [FILE]\n");
    return 2;
  }
  const std::filesystem::path path =
      std::filesystem::absolute(argc == 2 ? argv[1] : "qzworddemo.rtf");
  const WideString file = qz::UTF8ToWide(path.string());

  auto app = CreateWordApplication({.Clipboard = *Services().Clipboard});
  try {
    auto doc = app->Documents()->Add();
    doc->Content()->SetText(u"Reference managers keep citations in step with the text ");

    const TCitation smith{u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}",
                          u"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil Times New Roman;}}"
                          u"{\\f0\\fs24 (Smith 2001)}}",
                          u"<Citation><Group><References><Item><ID>1</ID><UID>{A1}</UID>"
                          u"</Item></References></Group></Citation>"};
    const TCitation wang{u"{9B2D8E11-5C3A-4F7B-8D21-6E4F0A9C7B55}",
                         u"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil Times New Roman;}}"
                         u"{\\f0\\fs24 (Wang {\\i et al.} 2019)}}",
                         u"<Citation><Group><References><Item><ID>2</ID><UID>{B2}</UID>"
                         u"</Item></References></Group></Citation>"};
    InsertCitation(*doc, smith);
    Append(*doc, u" and reformat them when the style changes ");
    InsertCitation(*doc, wang);
    Append(*doc, u".");

    // A note on the method, numbered automatically.
    auto end = doc->Content();
    end->SetStart(end->End() - 1);
    end->Collapse(wdCollapseStart);
    doc->Footnotes()->Add(*end, {}, u"Both citations were inserted by the demo.");

    // The bibliography at the end, on a paragraph of its own; each entry wrapped in a hidden
    // bookmark named after its reference, as the formatter writes it.
    Append(*doc, u"\r");
    auto last = doc->Content();
    last->SetStart(last->End() - 1);
    auto bibliography = doc->Fields()->Add(*last, wdFieldComments, u"QZ.Bib", true);
    bibliography->Code()->SetText(u" ADDIN QZ.Bib");
    bibliography->Update();
    PasteRtf(
        *bibliography->Result(),
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil Times New Roman;}}"
        "\\pard\\plain\\li720\\fi-720{\\*\\bkmkstart _qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301}"
        "{\\f0\\fs24 Smith, J. 2001. Keeping citations in step. }{\\f0\\fs24\\i Journal of "
        "Writing}{\\f0\\fs24  12: 1-10.}{\\*\\bkmkend _qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301}"
        "\\par\\pard\\plain\\li720\\fi-720{\\*\\bkmkstart _qzb9B2D8E11_5C3A_4F7B_8D21_6E4F0A9C7B55}"
        "{\\f0\\fs24 Wang, L., Li, M. and Zhou, Y. 2019. Styles that change. }{\\f0\\fs24\\i "
        "Reference Quarterly}{\\f0\\fs24  3: 44-52.}"
        "{\\*\\bkmkend _qzb9B2D8E11_5C3A_4F7B_8D21_6E4F0A9C7B55}}");

    auto variables = doc->Variables();
    variables->Add(u"qz_stylename", u"Author-Date");
    variables->Add(u"qz_docversion", u"Bibrix 2.0");
    variables->Add(u"qz_docsoft", u"MSWord");

    doc->SaveAs(file);
    doc->Close(wdDoNotSaveChanges);

    // Opened again: what the file holds.
    auto opened = app->Documents()->Open(file);
    Print(u"Text:\n  " + Shown(opened->Content()->Text()) + u"\n");
    auto fields = opened->Fields();
    Print(u"Fields: " + qz::IntToStr(fields->Count()) + u"\n");
    for (int32_t i = 1; i <= fields->Count(); ++i) {
      auto field = fields->Item(i);
      Print(u"  [" + field->Code()->Text() + u"] -> " + field->Result()->Text() + u"\n");
    }
    auto notes = opened->Footnotes();
    for (int32_t i = 1; i <= notes->Count(); ++i) {
      Print(u"Footnote " + qz::IntToStr(i) + u": " + notes->Item(i)->Range()->Text() + u"\n");
    }
    auto bookmarks = opened->Bookmarks();
    bookmarks->SetShowHidden(true);
    for (int32_t i = 1; i <= bookmarks->Count(); ++i) {
      Print(u"Bookmark " + bookmarks->Item(i)->Name() + u": " +
            bookmarks->Item(i)->Range()->Text() + u"\n");
    }
    auto read = opened->Variables();
    for (int32_t i = 1; i <= read->Count(); ++i) {
      Print(u"Variable " + read->Item(i)->Name() + u" = " + read->Item(i)->Value() + u"\n");
    }
    app->Quit();
  } catch (const qz::Exception& e) {
    Print(u"The demo failed: " + e.Message() + u"\n");
    return 1;
  }
  Print(u"\nSaved to " + file + u"\n");
  return 0;
}
