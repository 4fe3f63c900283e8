/*
 * Wraps what the groups write about themselves in a new XML document and returns its text.
 */
#include "addin/word/QZDocConvertUtils.h"

#include "foundation/xml/QZXXml.h"

namespace qz::addin {

WideString BuildUpgradeCitationXml(const TFmtRefGroups* groups) {
  if (!groups) return {};
  auto xml = CreateXmlDocument(u"Citation");
  groups->SaveXML(xml->Root());
  return XmlSaveToWideString(*xml);
}

}  // namespace qz::addin
