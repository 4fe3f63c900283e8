// Small XML builders of the ribbon front end: the ribbon description read from its encrypted
// data file, and the dynamic style menu. Both translate their user texts (the attributes
// "label", "screentip" and "supertip") when their XML is read.
#pragma once

#include <memory>

#include "foundation/xml/QZXXml.h"

namespace qz::addin {

// The custom-UI namespace of the ribbon descriptions and the style menu.
inline constexpr WideStringView kCustomUINamespace =
    u"http://schemas.microsoft.com/office/2006/01/customui";

// One button of a dynamic menu (SuperTip is not used by the menu builder).
struct TCustomUIButton {
  WideString ID;
  WideString Image;
  WideString Label_;
  WideString ScreenTip;
  WideString SuperTip;
};

class TCustomCustomUI {
 public:
  TCustomCustomUI();
  virtual ~TCustomCustomUI();
  TCustomCustomUI(const TCustomCustomUI&) = delete;
  TCustomCustomUI& operator=(const TCustomCustomUI&) = delete;

  // Translates the document's texts, then serialises it (without XML declaration).
  WideString XML();
  TNativeXml& Document() noexcept { return *FDocument; }

 protected:
  virtual void Translate() = 0;
  // Every "label", "screentip" and "supertip" of the node, then its children in order.
  static void TranslateNode(TXmlNode node);

 private:
  std::unique_ptr<TNativeXml> FDocument;
};

// The ribbon description.
class TCustomUI : public TCustomCustomUI {
 public:
  // Reads the encrypted description; false when the file cannot be read. A file that does not
  // decrypt or is no XML raises.
  bool LoadFile(WideStringView fileName);

 protected:
  // The children of the first tab (root, first child, its first child, its first child) and
  // everything under them.
  void Translate() override;
};

// The style menu: a root "menu" holding a separator "div2" and the button "QZ2SelStyle"; the
// buttons added go ahead of those two, in the order they are added.
class TMenuCustomUI : public TCustomCustomUI {
 public:
  TMenuCustomUI();
  // A "button" with "id", "image", "label", "screentip", "supertip" (the screen tip again) and
  // "onAction" "QZOnStyleAction", at child position count - 2.
  void AddButton(const TCustomUIButton& AButton);

 protected:
  void Translate() override;
};

}  // namespace qz::addin
