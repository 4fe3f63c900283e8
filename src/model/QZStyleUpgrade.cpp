#include "model/QZStyleUpgrade.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

namespace {

// Children are found by name with the letters a to z compared without case, as the reader does.
TXmlNode Child(TXmlNode node, std::string_view name) { return node.NodeByName(name); }

TXmlNode Require(TXmlNode node, std::string_view name, const char16_t* what) {
  TXmlNode child = Child(node, name);
  QZ_CHECK_MSG(child.Assigned(), what);
  return child;
}

bool IntValue(TXmlNode node, int32_t& value) { return TryStrToInt(XmlNodeGetValue(node), value); }

pugi::xml_node H(TXmlNode node) { return node.Handle(); }

void AddValue(pugi::xml_node parent, const char* name, const char16_t* value) {
  TXmlNode child(parent.append_child(name));
  XmlNodeSetValue(child, value);
}

// The layout of a converted layer: what a new style's layers are given.
void AppendDefaultLayout(pugi::xml_node references) {
  pugi::xml_node layout = references.append_child("Layout");
  AddValue(layout, "BibTitle", u"References:");
  pugi::xml_node titleFont = layout.append_child("BibTitleFont");
  AddValue(titleFont, "Bold", u"1");
  AddValue(titleFont, "Name", u"Times New Roman");
  AddValue(titleFont, "Size", u"40");
  AddValue(titleFont, "PlainName", u"0");
  AddValue(titleFont, "PlainSize", u"0");
  AddValue(layout.append_child("BibTitlePara"), "Alignment", u"sclalCenter");
  pugi::xml_node font = layout.append_child("Font");
  AddValue(font, "Name", u"Times New Roman");
  AddValue(font, "Size", u"20");
  AddValue(font, "PlainName", u"0");
  AddValue(font, "PlainSize", u"0");
  AddValue(layout, "LocaleFontName", u"宋体");
}

// Replaces the "Templates" child of bibliography by a copy of templates.
void ReplaceTemplates(pugi::xml_node bibliography, pugi::xml_node templates) {
  TXmlNode old = Require(TXmlNode(bibliography), "Templates",
                         u"Style upgrade: bibliography without templates");
  bibliography.insert_copy_after(templates, H(old)).set_name("Templates");
  bibliography.remove_child(H(old));
}

bool SameAsciiName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The elements of that name below node, depth first in document order (collected first, so that
// the caller may change them).
void CollectByName(pugi::xml_node node, std::string_view name, std::vector<pugi::xml_node>& found) {
  // An explicit stack: a deeply nested file must not exhaust the call stack.
  std::vector<pugi::xml_node> stack;
  for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (n.type() != pugi::node_element) continue;
    if (SameAsciiName(n.name(), name)) found.push_back(n);
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  }
}

}  // namespace

void UpgradeStyleDef200To210(TXmlNode def) {
  int32_t value = 0;
  TXmlNode genBibNode = Child(def, "GenBib");
  const bool genBib = !genBibNode.Assigned() || (IntValue(genBibNode, value) && value == 1);
  TXmlNode genFootNode = Child(def, "GenFootnotes");
  const bool genFootnotes = genFootNode.Assigned() && IntValue(genFootNode, value) && value == 1;
  TXmlNode layers = Require(def, "Layers", u"Style upgrade: no layers");
  QZ_CHECK_MSG(layers.NodeCount() > 0, u"Style upgrade: no layer");

  bool footnoteTemplates = false;
  if (TXmlNode firstLayer = Child(layers, "o"); firstLayer.Assigned()) {
    if (TXmlNode foot = Child(firstLayer, "Footnotes"); foot.Assigned()) {
      TXmlNode source = Child(foot, "TemplatesSource");
      footnoteTemplates = source.Assigned() && source.ValueAsString() == "scftsFootnote";
    }
  }

  for (TXmlNode layer = layers.FirstElement(); layer.Assigned(); layer = layer.NextElement()) {
    pugi::xml_node lay = H(layer);
    pugi::xml_node references = lay.prepend_child("References");
    AppendDefaultLayout(references);
    TXmlNode bib = Child(layer, "Bibliography");
    QZ_CHECK_MSG(bib.Assigned(), u"Style upgrade: layer without bibliography");
    pugi::xml_node moved = references.append_move(H(bib));
    if (TXmlNode start = Child(TXmlNode(moved), "LayoutStart"); start.Assigned()) {
      start.SetName("PrefixFields");
    }
    if (TXmlNode end = Child(TXmlNode(moved), "LayoutEnd"); end.Assigned()) {
      end.SetName("SuffixFields");
    }
    if (TXmlNode citation = Child(layer, "Citation"); citation.Assigned()) {
      references.append_move(H(citation));
    }
    if (TXmlNode foot = Child(layer, "Footnotes"); foot.Assigned()) {
      references.append_move(H(foot));
    }
    TXmlNode refNode(references);
    TXmlNode footTemplates;
    if (TXmlNode foot = Child(refNode, "Footnotes"); foot.Assigned()) {
      footTemplates = Child(foot, "Templates");
    }
    if (!genBib) {
      if (genFootnotes) {
        AddValue(references, "Position", u"scfpFootnote");
        if (footnoteTemplates && footTemplates.Assigned()) {
          ReplaceTemplates(moved, H(footTemplates));
        }
      } else {
        AddValue(references, "Position", u"scfpNowhere");
      }
    } else if (genFootnotes) {
      pugi::xml_node comments = lay.insert_child_after("Comments", references);
      pugi::xml_node copy = comments.append_copy(moved);
      if (footnoteTemplates && footTemplates.Assigned()) {
        ReplaceTemplates(copy, H(footTemplates));
      }
    }
  }
}

void UpgradeStyleDef210To211(TXmlNode def) {
  TXmlNode bibSortOrder = Child(def, "BibSortOrder");
  TXmlNode bibSortType = Child(def, "BibSortType");
  TXmlNode citSortOrder = Child(def, "CitationSortOrder");
  TXmlNode citSortType = Child(def, "CitationSortType");
  TXmlNode layers = Require(def, "Layers", u"Style upgrade: no layers");
  QZ_CHECK_MSG(layers.NodeCount() > 0, u"Style upgrade: no layer");

  auto replace = [](TXmlNode lists, TXmlNode order, TXmlNode type) {
    if (TXmlNode old = Child(lists, "SortOrder"); old.Assigned()) lists.NodeRemove(old);
    if (TXmlNode old = Child(lists, "SortType"); old.Assigned()) lists.NodeRemove(old);
    if (order.Assigned()) H(lists).append_copy(H(order)).set_name("SortOrder");
    if (type.Assigned()) H(lists).append_copy(H(type)).set_name("SortType");
  };
  for (TXmlNode layer = layers.FirstElement(); layer.Assigned(); layer = layer.NextElement()) {
    TXmlNode references = Child(layer, "References");
    if (!references.Assigned()) continue;
    TXmlNode bib =
        Require(references, "Bibliography", u"Style upgrade: references without bibliography");
    TXmlNode citation =
        Require(references, "Citation", u"Style upgrade: references without citation");
    replace(bib, bibSortOrder, bibSortType);
    replace(citation, citSortOrder, citSortType);
  }
}

void UpgradeStyleDef211To212(TXmlNode def) {
  std::vector<pugi::xml_node> found;
  CollectByName(H(def), "TitlePos", found);
  for (pugi::xml_node n : found) {
    TXmlNode node(n);
    const std::string_view text = node.ValueAsString();
    if (text == "scntpSurname") {
      node.SetValueAsString("scntpBefore");
    } else if (text == "scntpGivenName") {
      node.SetValueAsString("scntpAfter");
    }
  }
  found.clear();
  CollectByName(H(def), "References", found);
  for (pugi::xml_node n : found) {
    TXmlNode references(n);
    TXmlNode bib =
        Require(references, "Bibliography", u"Style upgrade: references without bibliography");
    TXmlNode hanging = Child(bib, "EnableHangingIndent");
    if (!hanging.Assigned()) continue;
    TXmlNode layout = Require(references, "Layout", u"Style upgrade: references without layout");
    H(layout).append_copy(H(hanging));
  }
}

int UpgradeStyleDef212To213(TXmlNode def) {
  std::vector<pugi::xml_node> found;
  CollectByName(H(def), "LineSpacingSetValue", found);
  int leftAlone = 0;
  for (pugi::xml_node n : found) {
    TXmlNode node(n);
    int32_t value = 0;
    if (!IntValue(node, value) || value == 0) continue;
    const int64_t product = int64_t{value} * 100;
    if (product > INT32_MAX || product < INT32_MIN) {
      ++leftAlone;
      continue;
    }
    XmlNodeSetValue(node, IntToStr(static_cast<int32_t>(product)));
  }
  return leftAlone;
}

int32_t UpgradeStyleDef(TXmlNode def, int32_t version,
                        const std::function<void(int32_t)>& reached) {
  struct TStep {
    int32_t From;
    int32_t To;
    void (*Run)(TXmlNode);
  };
  static constexpr TStep kSteps[] = {
      {200, 210, UpgradeStyleDef200To210},
      {210, 211, UpgradeStyleDef210To211},
      {211, 212, UpgradeStyleDef211To212},
      {212, 213, [](TXmlNode node) { UpgradeStyleDef212To213(node); }},
  };
  for (const TStep& step : kSteps) {
    if (version != step.From) continue;
    step.Run(def);
    version = step.To;
    if (reached) reached(version);
  }
  return version;
}

}  // namespace qz
