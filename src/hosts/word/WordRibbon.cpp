/*
 * Parses the ribbon XML of a connected add-in into a flat list of controls and turns clicks,
 * enabled checks, image requests and menu openings into calls of the callbacks that XML names.
 * Connect fills the state the requests read, the add-in's dispatch interface and the control list,
 * and Disconnect empties it. A request finds its control by id, takes the callback name from the
 * stored attributes and goes through CallBack, which resolves the name and invokes it.
 * ClickMenuItem searches the entries the last OpenMenu kept, so a menu has to be opened first.
 */
#include "hosts/word/WordRibbon.h"

#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"

namespace qz::hosts::word {

namespace {

class TRibbonControlObj final : public TAutoObject, public IRibbonControl {
 public:
  explicit TRibbonControlObj(qz::WideString id) : TAutoObject(u"IRibbonControl"), FId(std::move(id)) {
    // The id is reachable both ways an add-in may ask: through IRibbonControl, or late-bound by
    // the property name.
    AddInterface(IID_IRibbonControl);
    AddProperty(u"Id", 1, [this](const TDispArgs&) { return TVariant(FId); });
  }
  qz::WideString Id() override { return FId; }

 private:
  qz::WideString FId;
};

// Every element with an id below node, in document order.
void CollectControls(TXmlNode node, std::vector<TRibbonControlInfo>& controls) {
  for (TXmlNode child = node.FirstElement(); child; child = child.NextElement()) {
    if (child.ElementType() != xeNormal) continue;
    const int idIndex = child.AttributeIndexOf("id");
    if (idIndex >= 0) {
      TRibbonControlInfo info;
      info.Kind = UTF8ToWide(child.Name());
      info.Id = UTF8ToWide(child.AttributeValue(idIndex));
      for (int i = 0; i < child.AttributeCount(); ++i) {
        // The id goes in here too. emplace keeps the first value should a name come twice.
        info.Attributes.emplace(UTF8ToWide(child.AttributeName(i)),
                                UTF8ToWide(child.AttributeValue(i)));
      }
      // Stored before the descent, so a parent precedes its children.
      controls.push_back(std::move(info));
    }
    // Descends whether or not the child has an id: wrappers such as ribbon and tabs often have
    // none, yet hold the controls.
    CollectControls(child, controls);
  }
}

}  // namespace

std::shared_ptr<IDispatchObject> CreateRibbonControl(qz::WideString id) {
  return std::make_shared<TRibbonControlObj>(std::move(id));
}

// A missing attribute and an empty one both give an empty string, which the callers take as "not
// named". Names match exactly, case included.
qz::WideString TRibbonControlInfo::Attribute(qz::WideStringView name) const {
  auto it = Attributes.find(qz::WideString(name));
  return it == Attributes.end() ? qz::WideString() : it->second;
}

// The ribbon handed to the add-in: it only records what the add-in asks of it, since the
// stand-in asks the callbacks again at every look.
class TWordRibbonHost::TRibbonUIObj final : public TAutoObject, public IRibbonUI {
 public:
  explicit TRibbonUIObj(TWordRibbonHost& host) : TAutoObject(u"IRibbonUI"), FHost(&host) {
    AddInterface(IID_IRibbonUI);
    AddMethod(u"Invalidate", 1, [this](const TDispArgs&) {
      Invalidate();
      return TVariant();
    });
    AddMethod(u"InvalidateControl", 2, [this](const TDispArgs& a) {
      InvalidateControl(a.Value(0).AsString());
      return TVariant();
    });
  }
  void Invalidate() override {
    if (FHost) ++FHost->FInvalidateCount;
  }
  void InvalidateControl(qz::WideStringView controlID) override {
    if (FHost) FHost->FInvalidatedControls.emplace_back(controlID);
  }
  // The add-in may keep the ribbon after the host let it go.
  void Detach() noexcept { FHost = nullptr; }

 private:
  // Not owned; null once detached, after which calls are dropped.
  TWordRibbonHost* FHost;
};

TWordRibbonHost::TWordRibbonHost(std::shared_ptr<IWordApplication> application)
    : FApplication(std::move(application)) {}

// Only cuts the ribbon object's way back; OnDisconnection is not sent from here, so a caller who
// wants it calls Disconnect first.
TWordRibbonHost::~TWordRibbonHost() {
  if (FRibbonUI) FRibbonUI->Detach();
}

void TWordRibbonHost::Connect(const std::shared_ptr<IComObject>& addin, int32_t connectMode) {
  auto extensibility = ComQuery<IDTExtensibility2>(addin, IID_IDTExtensibility2);
  if (!extensibility) {
    throw EOleException(u"The add-in does not implement IDTExtensibility2", E_NOINTERFACE);
  }
  auto appDispatch = std::dynamic_pointer_cast<IDispatchObject>(FApplication);
  std::vector<TVariant> custom;
  // Throws on a refusal before FAddin is set, so Connected stays false.
  OleCheck(extensibility->OnConnection(appDispatch, connectMode, nullptr, custom));
  FAddin = addin;
  // Has to be set before LoadCustomUI, whose onLoad call goes through CallBack and needs it.
  FAddinDispatch = std::dynamic_pointer_cast<IDispatchObject>(addin);
  if (connectMode == ext_cm_Startup) extensibility->OnStartupComplete(custom);
  if (auto ribbon = ComQuery<IRibbonExtensibility>(addin, IID_IRibbonExtensibility)) {
    qz::WideString xml;
    OleCheck(ribbon->GetCustomUI(kWordRibbonID, xml));
    LoadCustomUI(std::move(xml));
  }
}

void TWordRibbonHost::LoadCustomUI(qz::WideString xml) {
  FCustomUI = std::move(xml);
  // Emptied before parsing, so an unreadable description leaves no controls of an earlier one
  // behind.
  FControls.clear();
  FLoadImage.clear();
  TNativeXml doc;
  try {
    XmlLoadFromWideString(doc, FCustomUI);
  } catch (const EXmlParseError&) {
    return;  // the word processor shows no controls of a description it cannot read
  }
  TXmlNode root = doc.Root();
  if (!root) return;
  FLoadImage = UTF8ToWide(root.ReadAttributeString("loadImage"));
  CollectControls(root, FControls);
  const qz::WideString onLoad = UTF8ToWide(root.ReadAttributeString("onLoad"));
  if (!onLoad.empty()) {
    // An earlier ribbon object may still be held by an add-in; detached, it can no longer change
    // the counts.
    if (FRibbonUI) FRibbonUI->Detach();
    FRibbonUI = std::make_shared<TRibbonUIObj>(*this);
    CallBack(onLoad, {TVariant(std::static_pointer_cast<IDispatchObject>(FRibbonUI))});
  }
}

TComResult TWordRibbonHost::Disconnect(int32_t removeMode) {
  if (!FAddin) return {};
  // The member is null from here, so a nested Disconnect returns at once, while the local
  // reference keeps the add-in alive for the last calls.
  auto addin = std::move(FAddin);
  FAddinDispatch.reset();
  if (FRibbonUI) FRibbonUI->Detach();
  FRibbonUI.reset();
  FControls.clear();
  FMenu.clear();
  auto extensibility = ComQuery<IDTExtensibility2>(addin, IID_IDTExtensibility2);
  if (!extensibility) return {};
  std::vector<TVariant> custom;
  if (removeMode == ext_dm_HostShutdown) extensibility->OnBeginShutdown(custom);
  return extensibility->OnDisconnection(removeMode, custom);
}

// With duplicate ids the first in document order wins. The pointer goes into FControls and is
// valid only until a description is loaded or the add-in disconnected.
const TRibbonControlInfo* TWordRibbonHost::FindControl(qz::WideStringView id) const {
  for (const TRibbonControlInfo& control : FControls) {
    if (control.Id == id) return &control;
  }
  return nullptr;
}

TVariant TWordRibbonHost::CallBack(qz::WideStringView name, std::vector<TVariant> args,
                                   bool outValue) {
  if (!FAddinDispatch) throw EOleException(u"No add-in is connected", E_UNEXPECTED);
  std::vector<DISPID> ids;
  OleCheck(FAddinDispatch->GetIDsOfNames({qz::WideString(name)}, ids));
  TVariant slot;
  TDispParams params;
  params.Args = std::move(args);
  if (outValue) params.Args.push_back(TVariant::ByRef(slot));
  TVariant result;
  OleCheck(FAddinDispatch->Invoke(ids[0], DISPATCH_METHOD, params, &result));
  // A callback that writes False to the slot and returns nothing answers False, since a slot
  // holding False is not empty. An untouched slot falls back to the result.
  return outValue && !slot.IsEmpty() ? slot : result;
}

void TWordRibbonHost::Click(qz::WideStringView id) {
  const TRibbonControlInfo* control = FindControl(id);
  if (!control) {
    throw EArgumentError(u"The ribbon has no control \"" + qz::WideString(id) + u"\"");
  }
  const qz::WideString onAction = control->Attribute(u"onAction");
  if (onAction.empty()) {
    throw EArgumentError(u"The control \"" + qz::WideString(id) + u"\" has no action");
  }
  CallBack(onAction, {TVariant(CreateRibbonControl(control->Id))});
}

bool TWordRibbonHost::Enabled(qz::WideStringView id) {
  const TRibbonControlInfo* control = FindControl(id);
  // An unknown control counts as disabled here, where Click would throw.
  if (!control) return false;
  const qz::WideString getEnabled = control->Attribute(u"getEnabled");
  if (getEnabled.empty()) return true;
  return CallBack(getEnabled, {TVariant(CreateRibbonControl(control->Id))}, true).AsBoolean();
}

std::shared_ptr<IPictureDisp> TWordRibbonHost::Image(qz::WideStringView id) {
  const TRibbonControlInfo* control = FindControl(id);
  if (!control) return nullptr;
  TVariant picture;
  const qz::WideString getImage = control->Attribute(u"getImage");
  const qz::WideString image = control->Attribute(u"image");
  // getImage takes precedence: when it answers no picture, the image attribute is not tried.
  if (!getImage.empty()) {
    picture = CallBack(getImage, {TVariant(CreateRibbonControl(control->Id))}, true);
  } else if (!image.empty() && !FLoadImage.empty()) {
    // loadImage gets the image attribute's text as first argument, not a control object.
    picture = CallBack(FLoadImage, {TVariant(image)}, true);
  }
  return std::dynamic_pointer_cast<IPictureDisp>(picture.AsObject());
}

std::vector<TWordRibbonHost::TMenuEntry> TWordRibbonHost::OpenMenu(qz::WideStringView menuID) {
  const TRibbonControlInfo* control = FindControl(menuID);
  if (!control) {
    throw EArgumentError(u"The ribbon has no control \"" + qz::WideString(menuID) + u"\"");
  }
  const qz::WideString getContent = control->Attribute(u"getContent");
  if (getContent.empty()) {
    throw EArgumentError(u"The control \"" + qz::WideString(menuID) + u"\" is no dynamic menu");
  }
  FMenuXml = CallBack(getContent, {TVariant(CreateRibbonControl(control->Id))}, true).AsString();
  // Emptied before parsing: a parse error is not caught here, unlike in LoadCustomUI, and leaves
  // no entries of the former menu to click.
  FMenu.clear();
  TNativeXml doc;
  XmlLoadFromWideString(doc, FMenuXml);
  if (TXmlNode root = doc.Root()) {
    // Reads direct children only; entries nested deeper are not listed.
    for (TXmlNode child = root.FirstElement(); child; child = child.NextElement()) {
      TMenuEntry entry;
      entry.Kind = UTF8ToWide(child.Name());
      entry.Id = UTF8ToWide(child.ReadAttributeString("id"));
      entry.Label = UTF8ToWide(child.ReadAttributeString("label"));
      entry.OnAction = UTF8ToWide(child.ReadAttributeString("onAction"));
      FMenu.push_back(std::move(entry));
    }
  }
  return FMenu;
}

void TWordRibbonHost::ClickMenuItem(qz::WideStringView itemID) {
  for (const TMenuEntry& entry : FMenu) {
    if (entry.Id != itemID) continue;
    // An entry without an action, such as a separator, ends in the same exception as an unknown
    // id.
    if (entry.OnAction.empty()) break;
    CallBack(entry.OnAction, {TVariant(CreateRibbonControl(entry.Id))});
    return;
  }
  throw EArgumentError(u"The menu has no entry \"" + qz::WideString(itemID) + u"\" to click");
}

}  // namespace qz::hosts::word
