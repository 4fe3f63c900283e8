// The XML layer. Every XML document of the system (configuration files, settings, field
// definitions, term lists, the items XML of the main application) is built, read and written
// through TNativeXml and TXmlNode, which stand on pugixml and keep names and values as UTF-8,
// and through the helpers below, which take and return UTF-16 text.
//
// What goes in comes back out: names, values, attribute order and child order survive a save
// and a load, and so do values of blanks only, carriage returns and line feeds inside values,
// and characters that need escaping. Documents are written compact (no line breaks or
// indentation), as UTF-8 without byte-order mark; the helpers write no XML declaration. ">" in
// an attribute value is written "&gt;", so no value holds "/>". Only the predefined entities and
// character references are decoded: a document type declaration is skipped and no entity it
// declares, internal or external, is ever expanded. A reference to no character (NUL, a
// surrogate, beyond U+10FFFF) reads as U+FFFD, and what follows it is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "base/QZXBase.h"

namespace qz {

class TPersistent;

// Text that is not well-formed XML.
QZ_DECLARE_EXCEPTION(EXmlParseError, Exception);

enum TXmlElementType : uint8_t {
  xeNormal,  // an ordinary element
  xeComment,
  xeCData,
  xeDeclaration,  // <?xml ...?>
  xeStylesheet,
  xeDoctype,
  xeElement,
  xeAttList,
  xeEntity,
  xeNotation,
  xeExclam,
  xeQuestion,  // another processing instruction
  xeCharData,  // text
  xeUnknown,
};

// Layout of a serialised document.
enum TXmlFormatType : uint8_t { xfCompact, xfReadable };

// An element or other node of a document: a handle that does not own the node. A default
// handle is nil; every operation on nil does nothing and answers empty values or nil.
// Names and values are UTF-8.
class TXmlNode {
 public:
  TXmlNode() = default;
  explicit TXmlNode(pugi::xml_node node) : FNode(node) {}

  explicit operator bool() const noexcept { return static_cast<bool>(FNode); }
  bool Assigned() const noexcept { return static_cast<bool>(FNode); }
  friend bool operator==(const TXmlNode& a, const TXmlNode& b) noexcept {
    return a.FNode == b.FNode;
  }

  TXmlElementType ElementType() const noexcept;
  std::string_view Name() const noexcept;
  void SetName(std::string_view name);
  TXmlNode Parent() const noexcept;
  // The root element of the document the node belongs to, or nil.
  TXmlNode DocumentRoot() const noexcept;

  // The element's text (its first text or CDATA child); setting it replaces the element's text
  // children, an empty text removes them.
  std::string_view ValueAsString() const noexcept;
  void SetValueAsString(std::string_view value);

  // Attributes, in order. Names are found with the letters a to z compared without case.
  int AttributeCount() const noexcept;
  std::string_view AttributeName(int index) const noexcept;    // empty outside the list
  std::string_view AttributeValue(int index) const noexcept;   // empty outside the list
  int AttributeIndexOf(std::string_view name) const noexcept;  // -1 when absent
  // Appends an attribute, also when one of that name exists.
  void AttributeAdd(std::string_view name, std::string_view value);
  void AttributeDelete(int index);
  // The first attribute of that name, or the default.
  std::string ReadAttributeString(std::string_view name, std::string_view def = {}) const;
  int32_t ReadAttributeInteger(std::string_view name, int32_t def) const;
  // Sets the first attribute of that name, or appends one.
  void WriteAttributeString(std::string_view name, std::string_view value);
  void WriteAttributeInteger(std::string_view name, int32_t value);

  // Child elements, in order (text and other nodes are not counted).
  int NodeCount() const noexcept;
  TXmlNode Nodes(int index) const noexcept;  // nil outside the list
  TXmlNode FirstElement() const noexcept;
  TXmlNode NextElement() const noexcept;  // the next sibling element
  // The first child element of that name, letter case ignored.
  TXmlNode NodeByName(std::string_view name) const;
  // Appends a child element.
  TXmlNode NodeNew(std::string_view name);
  TXmlNode NodeFindOrCreate(std::string_view name);
  void NodeRemove(TXmlNode child);
  // Removes the node's children and attributes.
  void Clear();

  // Binary data stored as the element's text, in hexadecimal (BinHex) in lines of 76
  // characters. Reading skips white space; a text that is not hexadecimal reads as empty.
  RawByteString BinaryString() const;
  void SetBinaryString(std::string_view bytes);

  pugi::xml_node Handle() const noexcept { return FNode; }

 private:
  pugi::xml_node FNode;
};

// A document. A new one holds an XML declaration and a root element of the given name (empty
// when none is given).
class TNativeXml {
 public:
  TNativeXml();
  explicit TNativeXml(std::string_view rootName);
  // A document without even the declaration and root the other constructors make: for text
  // that is read into it at once, which replaces them anyway.
  struct TEmpty {};
  explicit TNativeXml(TEmpty);
  ~TNativeXml();
  TNativeXml(const TNativeXml&) = delete;
  TNativeXml& operator=(const TNativeXml&) = delete;

  // The root element; nil for a document without one.
  TXmlNode Root() const noexcept;
  // The top-level nodes: a declaration, the root element, and any other top-level node.
  int RootNodeCount() const noexcept;
  TXmlNode RootNodes(int index) const noexcept;
  void RootNodeDelete(int index);

  TXmlFormatType XmlFormat = xfCompact;
  // When set, comments and processing instructions that are read stay nodes of the document
  // (readers that count an element's child nodes need them); otherwise they are dropped.
  bool KeepComments = false;

  // Removes everything, the root too.
  void Clear();
  // Parses UTF-8 text as the document's content, replacing what it held. A text without any
  // element (empty, blanks) leaves the document empty. Text that is not well-formed raises
  // EXmlParseError and leaves the document as it was.
  void ReadFromString(std::string_view utf8);
  void ReadFromBuffer(std::string&& utf8);
  // The document as UTF-8 text, in the XmlFormat layout, without byte-order mark; a
  // declaration is written only when the document holds one.
  std::string WriteToString() const;

 private:
  std::unique_ptr<pugi::xml_document> FDoc;
  std::unique_ptr<std::string> FBuffer;  // the text the document was parsed from in place
};

// ---------------------------------------------------------------------------------------------
// Documents (all text arguments UTF-16)
// ---------------------------------------------------------------------------------------------

std::unique_ptr<TNativeXml> CreateXmlDocument(WideStringView rootName);
// Parses the text (as WideToUTF8 gives it) into the document, replacing what it held.
void XmlLoadFromWideString(TNativeXml& doc, WideStringView text);
// Reads a (decrypted) UTF-8 file into the document: false when the file cannot be read, and the
// document is then unchanged. A file that does not decrypt raises EDecodeFileError, one that is
// not well-formed XML EXmlParseError naming the file; either leaves the document unchanged.
bool XmlLoadFromFile(TNativeXml& doc, WideStringView fileName, bool decrypt);
// The document's text without XML declaration: a declaration standing first is removed from the
// document for good.
WideString XmlSaveToWideString(TNativeXml& doc);
// Writes XmlSaveToWideString(doc) as a (encrypted) UTF-8 file; false when it cannot be written,
// with errno telling why (see SaveFileBytes).
bool XmlSaveToFile(TNativeXml& doc, WideStringView fileName, bool encrypt);

// ---------------------------------------------------------------------------------------------
// Element helpers (UTF-16 names and values)
// ---------------------------------------------------------------------------------------------

void XmlNodeAddAttribute(TXmlNode node, WideStringView name, WideStringView value);
void XmlNodeAddIntAttribute(TXmlNode node, WideStringView name, int32_t value);
// The value of the first attribute of that name (a to z compared without case), else empty.
WideString XmlNodeGetAttribute(TXmlNode node, WideStringView name);
bool XmlNodeFindAttribute(TXmlNode node, WideStringView name, int32_t& index);
// A negative index fails an internal check.
WideString XmlNodeGetAttributeValue(TXmlNode node, int32_t index);
WideString XmlNodeGetAttributeName(TXmlNode node, int32_t index);
WideString XmlNodeGetName(TXmlNode node);
void XmlNodeSetName(TXmlNode node, WideStringView name);
// An ordinary element whose name equals name byte for byte (letter case counts).
bool XmlNodeIsElement(TXmlNode node, WideStringView name);
// The first child element of that name, letter case ignored; nil when none.
TXmlNode XmlNodeFindChild(TXmlNode node, WideStringView name);
TXmlNode XmlNodeAddChild(TXmlNode node, WideStringView name);
// The element's text as UTF-16, and setting it.
WideString XmlNodeGetValue(TXmlNode node);
void XmlNodeSetValue(TXmlNode node, WideStringView value);

// ---------------------------------------------------------------------------------------------
// Objects through their published properties (see NativeXMLPersistent)
// ---------------------------------------------------------------------------------------------

// Writes instance into node in the property format of node's document; with writeRoot the values
// go into a new element named after the instance's class (left out when it stays empty).
void XmlNodeWriteObject(TXmlNode node, const TPersistent& instance, bool writeRoot);
// Reads instance from node (nothing for a nil node). A value that does not convert raises and
// leaves the instance as it was.
void XmlNodeReadObject(TXmlNode node, TPersistent& instance, bool readRoot);

}  // namespace qz
