#include "foundation/xml/NativeXMLPersistent.h"

#include <cerrno>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/QZScopeGuard.h"
#include "foundation/xml/NativeXMLUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/xml/NativeXMLUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

namespace {

constexpr WideStringView kPropFormatAttr = u"PropFormat";
constexpr WideStringView kCountAttr = u"Count";
constexpr WideStringView kItemElement = u"o";

[[noreturn]] void RaisePersistent(WideStringView format, WideStringView arg) {
  throw ENativeXMLPersistent(Format(Translate(format), {WideString(arg)}));
}

WideString LineName(int index) { return u"l" + IntToStr(index); }

// The line index named by "l" (either case) and the decimal text that IntToStr gives, or -1.
int LineIndexOf(std::string_view name) {
  if (name.size() < 2 || (name[0] != 'l' && name[0] != 'L')) return -1;
  if (name.size() > 2 && name[1] == '0') return -1;
  int64_t v = 0;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || i > 10) return -1;
    v = v * 10 + (name[i] - '0');
  }
  return v <= INT32_MAX ? static_cast<int>(v) : -1;
}

}  // namespace

// The children and attributes of one element, found by name as the lookups find them (children
// with letter case ignored, attributes with a to z folded) but without asking the document again
// for every property: a small element's children are kept in a list read once, a large one's in
// a hash of the folded names. Children when a name is not ASCII (its case folding is Unicode's)
// are found by the document's own search.
class TElementIndex {
 public:
  TElementIndex(TXmlNode element, bool attributes) : FElement(element) {
    int children = 0;
    for (TXmlNode c = element.FirstElement(); c; c = c.NextElement()) {
      const std::string_view name = c.Name();
      for (char ch : name) FAscii = FAscii && static_cast<unsigned char>(ch) < 0x80;
      if (children < kScanBelow) FSmall[children] = TChild{name, c};
      ++children;
    }
    FSmallCount = children;
    if (children >= kScanBelow && FAscii) {
      FChildren.reserve(static_cast<std::size_t>(children));
      for (TXmlNode c = element.FirstElement(); c; c = c.NextElement()) {
        FChildren.emplace(Folded(c.Name()), c);
      }
      FChildrenIndexed = true;
    }
    if (attributes && element.AttributeCount() >= kScanBelow) {
      for (pugi::xml_attribute a = element.Handle().first_attribute(); a; a = a.next_attribute()) {
        FAttributes.emplace(Folded(a.name()), a);
      }
      FAttributesIndexed = true;
    }
  }

  TXmlNode Child(WideStringView name) const {
    if (!FAscii || FSmallCount >= kScanBelow || !IsAsciiName(name)) {
      if (!FChildrenIndexed) return XmlNodeFindChild(FElement, name);
      auto it = FChildren.find(Folded(WideToUTF8(name)));
      return it != FChildren.end() ? it->second : TXmlNode();
    }
    for (int i = 0; i < FSmallCount; ++i) {
      if (SameAsciiName(FSmall[i].Name, name)) return FSmall[i].Node;
    }
    return {};
  }

  // The attribute itself, not its position: reaching a position walks the attributes before it.
  // Property names are identifiers, so ASCII.
  pugi::xml_attribute Attribute(WideStringView name) const {
    if (!FAttributesIndexed) {
      for (pugi::xml_attribute a = FElement.Handle().first_attribute(); a; a = a.next_attribute()) {
        if (SameAsciiName(a.name(), name)) return a;
      }
      return {};
    }
    auto it = FAttributes.find(Folded(WideToUTF8(name)));
    return it != FAttributes.end() ? it->second : pugi::xml_attribute();
  }

 private:
  static std::string Folded(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return key;
  }

  static bool IsAsciiName(WideStringView name) noexcept {
    for (char16_t c : name) {
      if (c >= 0x80) return false;
    }
    return true;
  }
  static bool SameAsciiName(std::string_view a, WideStringView b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char16_t x = static_cast<unsigned char>(a[i]);
      char16_t y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y + 32);
      if (x != y) return false;
    }
    return true;
  }

  static constexpr int kScanBelow = 12;
  struct TChild {
    std::string_view Name;
    TXmlNode Node;
  };

  TXmlNode FElement;
  // The children of a small element in document order (the first of equal names wins).
  TChild FSmall[kScanBelow];
  int FSmallCount = 0;
  bool FAscii = true;
  // emplace keeps the first of equal names, as the lookups find the first.
  std::unordered_map<std::string, TXmlNode> FChildren;
  std::unordered_map<std::string, pugi::xml_attribute> FAttributes;
  bool FChildrenIndexed = false;
  bool FAttributesIndexed = false;
};

WideStringView PropsFormatWord(TPropsFormat format) noexcept {
  switch (format) {
    case pfAuto:
      return u"auto";
    case pfAttributes:
      return u"attr";
    default:
      return u"node";
  }
}

TPropsFormat GetDocPropsFormat(TXmlNode node) {
  const TXmlNode root = node.DocumentRoot();
  if (!root) return pfNodes;
  const int index = root.AttributeIndexOf(WideToUTF8(kPropFormatAttr));
  if (index < 0) return pfNodes;
  const WideString word = UTF8ToWide(root.AttributeValue(index));
  for (TPropsFormat f : {pfAuto, pfAttributes, pfNodes}) {
    if (SameText(word, PropsFormatWord(f))) return f;
  }
  return pfNodes;
}

TPropsFormat GetDocPropsFormat(const TNativeXml& doc) { return GetDocPropsFormat(doc.Root()); }

// ----- writer ----------------------------------------------------------------------------------

TNativeXMLWriter::TNativeXMLWriter(TNativeXml& doc, TPropsFormat format)
    : TNativeXMLWriter(doc.Root(), format) {}

TNativeXMLWriter::TNativeXMLWriter(TXmlNode node, TPropsFormat format)
    : FDocRoot(node.DocumentRoot()), FPropsFormat(format == pfAuto ? DefaultPropsFormat : format) {
  FDocRoot.WriteAttributeString(WideToUTF8(kPropFormatAttr),
                                WideToUTF8(PropsFormatWord(FPropsFormat)));
}

bool TNativeXMLWriter::IsEmptyForFormat(TXmlNode node) const {
  return FPropsFormat == pfAttributes ? node.AttributeCount() == 0 : node.NodeCount() == 0;
}

void TNativeXMLWriter::Write(const TPersistent& instance, TXmlNode root, bool writeRoot,
                             bool checkIfEmpty) {
  const TClassInfo& info = instance.ClassInfo();
  if (!info.HasProperties()) return;
  if (!root) root = FDocRoot;
  // A collection item always gets its own element, also without writeRoot.
  const bool isItem = dynamic_cast<const TCollectionItem*>(&instance) != nullptr;
  TXmlNode element = root;
  if (isItem) {
    element = XmlNodeAddChild(root, kItemElement);
  } else if (writeRoot) {
    element = XmlNodeAddChild(root, info.ClassName());
  }
  for (const TPropInfo& prop : info.Properties()) {
    if (prop.IsStored(instance)) WriteProperty(instance, prop, element);
  }
  if ((writeRoot || isItem) && checkIfEmpty && IsEmptyForFormat(element)) {
    root.NodeRemove(element);
  }
}

void TNativeXMLWriter::WriteCollection(const TCollection& collection, TXmlNode root) {
  for (int i = 0; i < collection.Count(); ++i) Write(collection.GetItem(i), root, true, false);
}

void TNativeXMLWriter::WriteValueText(TXmlNode node, WideStringView name, WideStringView value) {
  if (value.empty()) return;
  if (FPropsFormat == pfAttributes) {
    XmlNodeAddAttribute(node, name, value);
  } else {
    XmlNodeSetValue(XmlNodeAddChild(node, name), value);
  }
}

void TNativeXMLWriter::WriteProperty(const TPersistent& instance, const TPropInfo& prop,
                                     TXmlNode node) {
  if (!prop.IsReadWrite()) return;
  switch (prop.Kind) {
    case TPropKind::pkInteger:
    case TPropKind::pkChar:
    case TPropKind::pkBoolean:
    case TPropKind::pkEnumeration:
    case TPropKind::pkSet: {
      const int32_t v = prop.GetOrd(instance);
      if (v == prop.Default) return;
      WideString text;
      switch (prop.Kind) {
        case TPropKind::pkInteger:
          text = XmlIntToText(v);
          break;
        case TPropKind::pkChar:
          text = WideString(1, static_cast<WideChar>(v & 0xFF));
          break;
        case TPropKind::pkBoolean:
          text = XmlBoolToText(v != 0);
          break;
        case TPropKind::pkEnumeration:
          if (v < 0 || v >= prop.Enum->Count()) return;
          text = WideString(prop.Enum->Name(v));
          break;
        default:
          text = SetToString(*prop.Enum, static_cast<uint32_t>(v));
          break;
      }
      WriteValueText(node, prop.Name, text);
      return;
    }
    case TPropKind::pkFloat:
    case TPropKind::pkDateTime: {
      const double x = prop.GetFloat(instance);
      if (x == 0) return;
      WriteValueText(node, prop.Name,
                     prop.Kind == TPropKind::pkDateTime ? XmlDateTimeToText(x) : XmlFloatToText(x));
      return;
    }
    case TPropKind::pkString:
      WriteValueText(node, prop.Name, prop.GetStr(instance));
      return;
    case TPropKind::pkInt64: {
      const int64_t v = prop.GetInt64(instance);
      if (v != 0) WriteValueText(node, prop.Name, XmlInt64ToText(v));
      return;
    }
    case TPropKind::pkStringList: {
      const void* list = prop.GetList(instance);
      if (list == nullptr) return;
      TXmlNode element = XmlNodeAddChild(node, prop.Name);
      const int count = prop.ListOps->Count(list);
      XmlNodeAddIntAttribute(element, kCountAttr, count);
      for (int i = 0; i < count; ++i) {
        WriteValueText(element, LineName(i), prop.ListOps->Get(list, i));
      }
      return;
    }
    case TPropKind::pkClass: {
      const TPersistent* object = prop.GetObject(instance);
      if (object == nullptr) return;
      TXmlNode element = XmlNodeAddChild(node, prop.Name);
      Write(*object, element, false, true);
      if (const auto* collection = dynamic_cast<const TCollection*>(object)) {
        WriteCollection(*collection, element);
        if (element.NodeCount() == 0) node.NodeRemove(element);
      } else if (IsEmptyForFormat(element)) {
        node.NodeRemove(element);
      }
      return;
    }
  }
}

void TNativeXMLWriter::SaveXML(const TPersistent& instance, WideString& xml, TPropsFormat format,
                               TOutputFormat output) {
  const auto* collection = dynamic_cast<const TCollection*>(&instance);
  TNativeXml doc(collection != nullptr ? WideToUTF8(instance.ClassName()) : std::string("data"));
  TNativeXMLWriter writer(doc, format);
  if (collection != nullptr) {
    writer.WriteCollection(*collection, doc.Root());
  } else {
    writer.Write(instance, doc.Root(), true, true);
  }
  doc.XmlFormat = output == ofIndent ? xfReadable : xfCompact;
  xml = XmlSaveToWideString(doc);
}

void TNativeXMLWriter::SaveToFile(const TPersistent& instance, WideStringView fileName,
                                  TPropsFormat format, TOutputFormat output) {
  WideString xml;
  SaveXML(instance, xml, format, output);
  if (!SaveUTF8File(fileName, xml, false)) {
    throw ENativeXMLPersistent(FileCreateErrorMessage(fileName, errno));
  }
}

// ----- reader ----------------------------------------------------------------------------------

TNativeXMLReader::TNativeXMLReader(TPropsFormat format) : FPropsFormat(format) {
  if (format == pfAuto) throw ENativeXMLPersistent(Translate(u"Auto PropFormat not allowed here."));
}

// A public read runs twice: first converting every value without setting anything, so that a
// failure leaves the object untouched, then for real. Nested calls run inside the pass of the
// outermost one.
template <class Step>
void TNativeXMLReader::Checked(Step step) {
  if (FInside) {
    step();
    return;
  }
  FInside = true;
  auto outside = OnScopeExit([this] {
    FInside = false;
    FChecking = false;
  });
  FChecking = true;
  step();
  FChecking = false;
  step();
}

void TNativeXMLReader::Read(TPersistent& instance, TXmlNode root, bool readRoot) {
  Checked([&] { DoRead(instance, root, readRoot); });
}

void TNativeXMLReader::ReadCollection(TCollection& collection, TXmlNode node) {
  Checked([&] { DoReadCollection(collection, node); });
}

void TNativeXMLReader::ReadProperty(TPersistent& instance, const TPropInfo& prop, TXmlNode node) {
  Checked([&] {
    const TElementIndex index(node, FPropsFormat == pfAttributes);
    DoReadProperty(instance, prop, index);
  });
}

bool TNativeXMLReader::ReadValueText(TXmlNode node, WideStringView name, WideString& value) const {
  if (FPropsFormat == pfAttributes) {
    int32_t index = -1;
    if (!XmlNodeFindAttribute(node, name, index)) return false;
    value = XmlNodeGetAttributeValue(node, index);
    return true;
  }
  TXmlNode child = XmlNodeFindChild(node, name);
  if (!child) return false;
  value = XmlNodeGetValue(child);
  return true;
}

void TNativeXMLReader::DoRead(TPersistent& instance, TXmlNode root, bool readRoot) {
  const TClassInfo& info = instance.ClassInfo();
  if (readRoot) root = XmlNodeFindChild(root, info.ClassName());
  if (!root) return;
  if (info.HasProperties()) {
    const TElementIndex index(root, FPropsFormat == pfAttributes);
    for (const TPropInfo& prop : info.Properties()) DoReadProperty(instance, prop, index);
  } else if (auto* collection = dynamic_cast<TCollection*>(&instance)) {
    DoReadCollection(*collection, root);
  }
}

void TNativeXMLReader::DoReadCollection(TCollection& collection, TXmlNode node) {
  if (FChecking) {
    // The elements are checked against a scratch item that never joins the collection.
    std::unique_ptr<TCollectionItem> scratch;
    for (TXmlNode child = node.FirstElement(); child; child = child.NextElement()) {
      if (!XmlNodeIsElement(child, kItemElement)) continue;
      if (!scratch) scratch = collection.NewItem();
      ItemMade(*scratch);
      DoRead(*scratch, child, false);
    }
    return;
  }
  collection.Clear();
  for (TXmlNode child = node.FirstElement(); child; child = child.NextElement()) {
    if (!XmlNodeIsElement(child, kItemElement)) continue;
    TCollectionItem& item = collection.AddItem();
    ItemMade(item);
    DoRead(item, child, false);
  }
}

void TNativeXMLReader::DoReadStrings(const TPropInfo& prop, void* list, TXmlNode node) {
  int32_t count = 0;
  if (node) {
    count = XmlNodeReadIntAttribute(node, kCountAttr, 0);
    if (count > MaxStringListCount) {
      RaisePersistent(u"Invalid string list count (%s).", IntToStr(count));
    }
    if (count < 0) count = 0;
  }
  if (FChecking) return;
  const TStringListOps& ops = *prop.ListOps;
  ops.Clear(list);
  if (count == 0) return;
  ops.AddEmpty(list, count);
  // One pass over the values: "l<i>" names line i, the first value of a name wins.
  std::vector<bool> seen(static_cast<std::size_t>(count), false);
  auto take = [&](std::string_view name, std::string_view value) {
    const int i = LineIndexOf(name);
    if (i < 0 || i >= count || seen[static_cast<std::size_t>(i)]) return;
    seen[static_cast<std::size_t>(i)] = true;
    if (!value.empty()) ops.Put(list, i, UTF8ToWide(value));
  };
  if (FPropsFormat == pfAttributes) {
    for (pugi::xml_attribute a = node.Handle().first_attribute(); a; a = a.next_attribute()) {
      take(a.name(), a.value());
    }
  } else {
    for (TXmlNode child = node.FirstElement(); child; child = child.NextElement()) {
      take(child.Name(), child.ValueAsString());
    }
  }
}

bool TNativeXMLReader::ReadIndexedValue(const TElementIndex& index, WideStringView name,
                                        WideString& value) const {
  if (FPropsFormat == pfAttributes) {
    const pugi::xml_attribute a = index.Attribute(name);
    if (!a) return false;
    value = UTF8ToWide(a.value());
    return true;
  }
  const TXmlNode child = index.Child(name);
  if (!child) return false;
  value = UTF8ToWide(child.ValueAsString());
  return true;
}

void TNativeXMLReader::DoReadProperty(TPersistent& instance, const TPropInfo& prop,
                                      const TElementIndex& index) {
  if (!prop.IsReadWrite()) return;
  WideString s;
  const bool present = prop.Kind != TPropKind::pkClass && prop.Kind != TPropKind::pkStringList &&
                       ReadIndexedValue(index, prop.Name, s);
  switch (prop.Kind) {
    case TPropKind::pkInteger:
    case TPropKind::pkChar:
    case TPropKind::pkBoolean:
    case TPropKind::pkEnumeration:
    case TPropKind::pkSet: {
      if (!present || s.empty()) {
        if (!FChecking && prop.IsStored(instance)) prop.SetOrd(instance, prop.Default);
        return;
      }
      int32_t v = 0;
      switch (prop.Kind) {
        case TPropKind::pkInteger:
          if (!TryXmlTextToInt(s, v)) RaisePersistent(u"Invalid integer value (%s).", s);
          break;
        case TPropKind::pkChar:
          v = static_cast<uint8_t>(s[0]);
          break;
        case TPropKind::pkBoolean: {
          bool b = false;
          if (!TryXmlTextToBool(s, b)) RaisePersistent(u"Invalid boolean value (%s).", s);
          v = b ? 1 : 0;
          break;
        }
        case TPropKind::pkEnumeration:
          v = prop.Enum->Ordinal(s);
          if (v < 0) RaiseInvalidPropertyElement(s);
          break;
        default:
          v = static_cast<int32_t>(StringToSet(*prop.Enum, s));
          break;
      }
      if (!FChecking) prop.SetOrd(instance, v);
      return;
    }
    case TPropKind::pkFloat:
      if (!FChecking) prop.SetFloat(instance, present ? XmlTextToFloatDef(s, 0) : 0.0);
      return;
    case TPropKind::pkDateTime: {
      TDateTime v = 0;
      if (present && !TryXmlTextToDateTime(s, v)) {
        RaisePersistent(u"Error in datetime property %s", prop.Name);
      }
      if (!FChecking) prop.SetFloat(instance, v);
      return;
    }
    case TPropKind::pkString:
      if (FChecking) return;
      if (present) {
        prop.SetStr(instance, std::move(s));
      } else if (prop.IsStored(instance)) {
        prop.SetStr(instance, WideString());
      }
      return;
    case TPropKind::pkInt64: {
      int64_t v = 0;
      if (present && !TryXmlTextToInt64(s, v)) RaisePersistent(u"Invalid int64 value (%s).", s);
      if (!FChecking) prop.SetInt64(instance, v);
      return;
    }
    case TPropKind::pkStringList: {
      void* list = prop.GetList(instance);
      if (list != nullptr) DoReadStrings(prop, list, index.Child(prop.Name));
      return;
    }
    case TPropKind::pkClass: {
      TPersistent* object = prop.GetObject(instance);
      if (object == nullptr) return;
      TXmlNode element = index.Child(prop.Name);
      DoRead(*object, element, false);
      // A collection without published properties had its items read by DoRead already.
      auto* collection = dynamic_cast<TCollection*>(object);
      if (collection != nullptr && (!element || collection->ClassInfo().HasProperties())) {
        DoReadCollection(*collection, element);
      }
      return;
    }
  }
}

void TNativeXMLReader::ReadDocument(TPersistent& instance, const TNativeXml& doc) {
  TNativeXMLReader reader(GetDocPropsFormat(doc));
  if (auto* collection = dynamic_cast<TCollection*>(&instance)) {
    reader.ReadCollection(*collection, doc.Root());
  } else {
    reader.Read(instance, doc.Root(), true);
  }
}

void TNativeXMLReader::LoadXML(TPersistent& instance, WideStringView xml) {
  TNativeXml doc;
  XmlLoadFromWideString(doc, xml);
  ReadDocument(instance, doc);
}

void TNativeXMLReader::LoadFromFile(TPersistent& instance, WideStringView fileName) {
  TNativeXml doc;
  if (!XmlLoadFromFile(doc, fileName, false)) {
    RaisePersistent(u"Cannot open file \"%s\".", fileName);
  }
  try {
    ReadDocument(instance, doc);
  } catch (Exception& e) {
    e.SetMessage(Format(u"%s: %s", {fileName, e.Message()}));
    throw;
  }
}

}  // namespace qz
