#include "addin/WDCustomUIClass.h"

#include <pugixml.hpp>

#include "foundation/encoding/QZXIconv.h"

namespace qz::addin {

namespace {

std::string U8(WideStringView s) { return WideToUTF8(s); }

}  // namespace

TCustomCustomUI::TCustomCustomUI() : FDocument(std::make_unique<TNativeXml>()) {}

TCustomCustomUI::~TCustomCustomUI() = default;

WideString TCustomCustomUI::XML() {
  Translate();
  return XmlSaveToWideString(*FDocument);
}

void TCustomCustomUI::TranslateNode(TXmlNode node) {
  if (!node) return;
  pugi::xml_node handle = node.Handle();
  for (pugi::xml_attribute attr = handle.first_attribute(); attr; attr = attr.next_attribute()) {
    const std::string_view name = attr.name();
    if (name == "label" || name == "screentip" || name == "supertip") {
      attr.set_value(U8(qz::Translate(UTF8ToWide(attr.value()))).c_str());
    }
  }
  for (TXmlNode child = node.FirstElement(); child; child = child.NextElement()) {
    TranslateNode(child);
  }
}

bool TCustomUI::LoadFile(WideStringView fileName) {
  return XmlLoadFromFile(Document(), fileName, true);
}

void TCustomUI::Translate() {
  TXmlNode root = Document().Root();
  TXmlNode tab = root.FirstElement().FirstElement().FirstElement();
  for (TXmlNode child = tab.FirstElement(); child; child = child.NextElement()) {
    TranslateNode(child);
  }
}

TMenuCustomUI::TMenuCustomUI() {
  TNativeXml& doc = Document();
  doc.Clear();
  doc.XmlFormat = xfCompact;
  XmlLoadFromWideString(
      doc, u"<menu xmlns=\"" + WideString(kCustomUINamespace) +
               u"\"><menuSeparator id=\"div2\"/><button id=\"QZ2SelStyle\" "
               u"label=\"Select Other Styles...\" onAction=\"QZOnStyleAction\" "
               u"supertip=\"Select other styles\"/></menu>");
}

void TMenuCustomUI::AddButton(const TCustomUIButton& AButton) {
  TXmlNode root = Document().Root();
  const int count = root.NodeCount();
  TXmlNode before = root.Nodes(count - 2);
  pugi::xml_node button = before ? root.Handle().insert_child_before("button", before.Handle())
                                 : root.Handle().append_child("button");
  const std::pair<const char*, const WideString*> attributes[] = {
      {"id", &AButton.ID},
      {"image", &AButton.Image},
      {"label", &AButton.Label_},
      {"screentip", &AButton.ScreenTip},
      {"supertip", &AButton.ScreenTip},
  };
  for (const auto& [name, value] : attributes) {
    button.append_attribute(name).set_value(U8(*value).c_str());
  }
  button.append_attribute("onAction").set_value("QZOnStyleAction");
}

void TMenuCustomUI::Translate() {
  TXmlNode root = Document().Root();
  for (TXmlNode child = root.FirstElement(); child; child = child.NextElement()) {
    TranslateNode(child);
  }
}

}  // namespace qz::addin
