// The stand-in word processor: an in-memory word processor behind the object model of
// WordObjectModel.h, whose documents are RTF files on disk (WordRtfWriter.h, WordRtfReader.h).
// It pastes RTF from the clipboard it is given, raises the application events through its
// connection point, lets every member be made to fail (WordFailures.h), and keeps the command
// bars that are not temporary in its normal template, which applications made with the same
// context share, as successive runs of the word processor do.
#pragma once

#include <memory>

#include "hosts/ComRuntime.h"
#include "hosts/word/WordContext.h"
#include "hosts/word/WordModel.h"
#include "hosts/word/WordObjectModel.h"

namespace qz::hosts::word {

std::shared_ptr<IWordApplication> CreateWordApplication(TWordContext context);

// The class of "Word.Application".
inline constexpr TCLSID CLSID_WordApplication = GUIDOf(u"{000209FF-0000-0000-C000-000000000046}");
// The class of "kwps.Application" (the stand-in's own identity).
inline constexpr TCLSID CLSID_WPSApplication = GUIDOf(u"{6B6E7A21-3C1D-4E59-9F0B-6C2A1D7E5B40}");

// Makes the application what the COM runtime answers for "Word.Application" (under WPS Office's
// flavour, "kwps.Application"): its class object (which hands out this application) and its
// running object.
struct TWordRegistration {
  uint32_t ClassCookie = 0;
  uint32_t ActiveCookie = 0;
};
TWordRegistration RegisterWordApplication(TComRuntime& com,
                                          const std::shared_ptr<IWordApplication>& app);
void RevokeWordApplication(TComRuntime& com, const TWordRegistration& registration);

// ----- for the stand-in's own tests, test fixtures and benchmarks -----------------------------
// Fills a new document (nothing typed in it yet) from the markup of WordMarkup.h and places the
// selection where the markup does; raises EArgumentError for a document that is not new.
void BuildWordDocument(IWordDocument& document, qz::WideStringView markup);
// The document in that markup.
qz::WideString DescribeWordDocument(IWordDocument& document);
// The stand-in's model behind a document; nullptr for a document of another backing.
TWordDocModel* WordDocumentModel(IWordDocument& document);

}  // namespace qz::hosts::word
