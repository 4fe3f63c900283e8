/*
 * Drives the main application through property reads and method calls by name on the object held
 * in FHost. Connect fills FHost, and the selection, search and edit calls use it without a check,
 * so EnsureHost has to succeed before them. References arrive as XML, are loaded into a list and
 * are then handed out, copied or merged into the caller's object.
 */
#include "webhost/host/QZW.WA.Host.Win.Manager.h"

#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "platform/PlatformServices.h"
#include "webhost/addin/QZW.WA.Addin.CitationExtraInfo.h"
#include "webhost/pub/QZW.WA.Pub.EWarning.h"
#include "webhost/pub/QZW.WA.Pub.ExceptionHandler.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"

namespace qzw::wa::host {

using namespace ::qz::hosts;

THostManager::THostManager(TAddinEnvironment& env)
    : FEnv(env), FSelectedReferences(std::make_unique<TFmtReferences>(true, false)) {}

THostManager::~THostManager() = default;

// FAttempted is tested first, so FHost is not asked for an object while it is still empty.
bool THostManager::IsConnected() const { return FAttempted && FHost.AsObject() != nullptr; }

bool THostManager::Connect() {
  try {
    // Set before the attempt, so a failed one counts too.
    FAttempted = true;
    FHost = TVariant(TVariant::TObject(FEnv.Com.CreateOleObject(u"Bibrix.QZHost2", FEnv)));
    // From here on FHost is the internal object, not the one created; a null object skips this
    // step and makes Connect answer false.
    if (FHost.AsObject()) FHost = OleGetProperty(FHost, u"Internals");
  } catch (const ::qz::Exception&) {
    // Reading Internals can fail after the object was made, so FHost is put back to no object and
    // IsConnected answers false.
    FHost = TVariant(TVariant::TObject());
    throw pub::EWarning(WideString(kHostNotRunning));
  }
  return FHost.AsObject() != nullptr;
}

void THostManager::EnsureHost() {
  // Reached only when creation gave no object without raising; an exception has already left
  // Connect as the kHostNotRunning warning.
  if (!Connect()) throw pub::EWarning(::qz::Translate(kHostNotLaunched));
}

void THostManager::StartHost() {
  // No object is passed over silently here, but the warning Connect raises still reaches the
  // caller.
  if (!Connect()) return;
  if (const auto form = MainForm().AsObject()) OleSetProperty(*form, u"Active", TVariant(false));
}

TVariant THostManager::MainForm() {
  const TVariant program = OleGetProperty(FHost, u"Host");
  return OleGetProperty(program, u"MainForm");
}

int32_t THostManager::GetReferenceSelectionCount() {
  return OleGetProperty(FHost, u"RefSelectionCount").AsInteger();
}

int32_t THostManager::GetNoteSelectionCount() {
  return OleGetProperty(FHost, u"NoteSelectionCount").AsInteger();
}

::qz::RawByteString THostManager::GetSelectedNoteRTF(int32_t index) {
  const WideString rtf = OleInvoke(FHost, u"GetNoteRTF", {TVariant(index)}).AsString();
  return ::qz::WideToCodePage(rtf, ::qz::GetSystemAnsiCodePage());
}

TFmtReferences& THostManager::GetSelectedReferences() {
  const WideString xml = OleGetProperty(FHost, u"GetSelectedReferences").AsString();
  const WideString dbID = OleGetProperty(FHost, u"CurrentDBID").AsString();
  FSelectedReferences->LoadFromXML(xml, false);
  FSelectedReferences->ClearHugeItems();
  for (int32_t i = 0; i < FSelectedReferences->Count(); ++i) {
    // The database ID is asked for separately and stamped on each reference, since
    // GetReferenceField, EditReference and UpdateReference send it back to find the record.
    if (TFmtReference* ref = FSelectedReferences->Items(i)) ref->SetDBUID(dbID);
  }
  return *FSelectedReferences;
}

WideString THostManager::GetReferenceField(const TFmtReference& reference,
                                           const WideString& fieldName) {
  return OleInvoke(FHost, u"GetReferenceField",
                   {TVariant(reference.DBUID()), TVariant(static_cast<int32_t>(reference.ID())),
                    TVariant(fieldName)})
      .AsString();
}

::qz::TItemPtr<TFmtReference> THostManager::FindSpecReference(const WideString& author,
                                                             const WideString& title,
                                                             int32_t year) {
  // The year is passed by reference, so it needs a variable that lives through the call; its value
  // afterwards is not used.
  TVariant yearSlot(year);
  const WideString xml = OleInvoke(FHost, u"FindSpecReference",
                                   {TVariant(author), TVariant(title), TVariant::ByRef(yearSlot)})
                             .AsString();
  TFmtReferences found(true, false);
  found.LoadFromXML(xml, false);
  if (found.Count() == 0 || !found.Items(0)) return nullptr;
  auto copy = ::qz::MakeItem<TFmtReference>();
  // The list is local to this call, so the match is copied into an item that the caller keeps.
  copy->Assign(*found.Items(0));
  return copy;
}

bool THostManager::EditReference(TFmtReference& reference) {
  // The call gives two answers: its result says whether the record was found, and this flag,
  // passed by reference, whether it was changed.
  TVariant changed(false);
  const bool found =
      OleInvoke(FHost, u"EditReference",
                {TVariant(reference.DBUID()), TVariant(::qz::GUIDToWideString(reference.UID())),
                 TVariant::ByRef(changed)})
          .AsBoolean();
  if (!found) {
    pub::ShowWarning(::qz::Translate(kEditReferenceFailed));
    pub::DebugTrace(u"failed to edit ref, id: " + ::qz::IntToStr(reference.ID()));
  }
  const bool wasChanged = changed.AsBoolean();
  // The refresh result is not looked at: a changed record answers true even when UpdateReference
  // got an empty answer and left the old data in place.
  if (wasChanged) UpdateReference(reference);
  return wasChanged;
}

bool THostManager::UpdateReference(TFmtReference& reference) {
  TVariant dbID(reference.DBUID());
  const WideString xml =
      OleInvoke(FHost, u"UpdateReference",
                {TVariant::ByRef(dbID), TVariant(::qz::GUIDToWideString(reference.UID()))})
          .AsString();
  if (xml.empty()) return false;
  addin::TCitationExtraInfo saved;
  // Taken before Assign overwrites the reference, and written back as the last step.
  saved.LoadFromItem(reference);
  TFmtReferences answer(true, false);
  answer.LoadFromXML(xml, false);
  // Stands before the first write to the reference, so an answer with none or two references is
  // caught while the old data is still whole.
  QZ_CHECK_MSG(answer.Count() == 1 && answer.Items(0), u"UpdateReference answered no single reference");
  // A copy, because Assign replaces the reference's own value; dbID is not used for this, as the
  // call may have changed it.
  const WideString keptDBUID = reference.DBUID();
  answer.Items(0)->SetDBUID(keptDBUID);
  reference.Assign(*answer.Items(0));
  reference.SetDBUID(keptDBUID);
  saved.SaveToItem(reference);
  return true;
}

WideString THostManager::SelectStyle() {
  const TVariant program = OleGetProperty(FHost, u"Host");
  const TVariant services = OleGetProperty(program, u"Services");
  const TVariant config = OleGetProperty(services, u"ConfigService");
  // Reading this property is what asks for the style, so it should be read once per choice.
  return OleGetProperty(config, u"SelectStyle").AsString();
}

void THostManager::ShowSearchWindow(const WideString& editorName) {
  // The bus's window handles have 31 bits, so the handle passes in a 32-bit integer.
  const auto window =
      static_cast<int32_t>(::platform::Services().Windows->GetForegroundWindow());
  OleInvoke(FHost, u"SearchReferences", {TVariant(window), TVariant(editorName)});
}

void THostManager::Activate() { OleInvoke(MainForm(), u"Show"); }

void THostManager::CloseHost() {
  // Without a connection there is no object to ask for the main form, so nothing is done.
  if (IsConnected()) OleInvoke(MainForm(), u"Close");
}

}  // namespace qzw::wa::host
