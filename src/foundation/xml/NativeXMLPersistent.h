// XML persistence of published properties: objects are written and read through the property
// tables of their classes (QZXPublished), each property as an attribute or a child element.
// Nested objects, collections and string lists are handled recursively.
//
// Layout of an object's element E (the node given, or a new element named after the class):
// values are attributes of E (pfAttributes) or child elements holding the value as text
// (pfNodes); a nested object is a child element named after the property; a collection is a
// child element holding its own values and then one element "o" per item; a string list is a
// child element with the attribute "Count" and a value "l<i>" for each line i that is not
// empty. An ordinal equal to its declared default, a float, date-time or 64-bit integer of 0
// and an empty string are not written.
#pragma once

#include <cstdint>

#include "base/QZXBase.h"
#include "foundation/xml/QZXPublished.h"
#include "foundation/xml/QZXXmlFwd.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

class TElementIndex;

QZ_DECLARE_EXCEPTION(ENativeXMLPersistent, Exception);

// Where property values go; the words "auto", "attr" and "node" record it in a document's
// root attribute "PropFormat".
enum TPropsFormat : uint8_t { pfAuto, pfAttributes, pfNodes };
// Layout of a file written by TNativeXMLWriter::SaveToFile: ofIndent is the readable layout,
// the other two the compact one.
enum TOutputFormat : uint8_t { ofNone, ofFlat, ofIndent };

// The format a writer uses for pfAuto.
inline constexpr TPropsFormat DefaultPropsFormat = pfNodes;
// The largest line count of a string list that a reader accepts from a file.
inline constexpr int32_t MaxStringListCount = 1 << 16;

WideStringView PropsFormatWord(TPropsFormat format) noexcept;
// The root attribute "PropFormat" compared without case with "auto", "attr" and "node";
// pfNodes for a document without root or attribute, or with another text.
TPropsFormat GetDocPropsFormat(const TNativeXml& doc);
// The same for the document the node belongs to.
TPropsFormat GetDocPropsFormat(TXmlNode node);

class TNativeXMLWriter {
 public:
  // Sets the root attribute "PropFormat" of the document to the format used (pfAuto becomes
  // the default format).
  TNativeXMLWriter(TNativeXml& doc, TPropsFormat format);
  // The same on the document that node belongs to.
  TNativeXMLWriter(TXmlNode node, TPropsFormat format);
  virtual ~TNativeXMLWriter() = default;

  TPropsFormat PropsFormat() const noexcept { return FPropsFormat; }
  TXmlNode DocRoot() const noexcept { return FDocRoot; }

  // Writes the instance's values. The element: a new "o" for a collection item, a new element
  // named after the class with writeRoot, else root itself. A new element that checkIfEmpty
  // finds empty for the format is left out. A class without published properties writes nothing.
  void Write(const TPersistent& instance, TXmlNode root, bool writeRoot, bool checkIfEmpty);
  // Write(item, root, true, false) for every item in order.
  void WriteCollection(const TCollection& collection, TXmlNode root);
  // Nothing for an empty value; else an attribute or a child element holding the value.
  void WriteValueText(TXmlNode node, WideStringView name, WideStringView value);
  void WriteProperty(const TPersistent& instance, const TPropInfo& prop, TXmlNode node);

  // A plain (unencrypted) file, or text, of a new document whose root is named after the class
  // of a collection, else "data". Written without XML declaration. A file that cannot be
  // written raises ENativeXMLPersistent naming it.
  static void SaveToFile(const TPersistent& instance, WideStringView fileName,
                         TPropsFormat format = pfAuto, TOutputFormat output = ofNone);
  static void SaveXML(const TPersistent& instance, WideString& xml, TPropsFormat format = pfAuto,
                      TOutputFormat output = ofNone);

 private:
  bool IsEmptyForFormat(TXmlNode node) const;

  TXmlNode FDocRoot;
  TPropsFormat FPropsFormat;
};

// Reads what the writer wrote. Every public read first checks the whole input without changing
// anything, so that a value that does not convert (ENativeXMLPersistent, or
// EPropertyConvertError for an unknown enumeration or set name) leaves the object as it was.
class TNativeXMLReader {
 public:
  // pfAuto raises ENativeXMLPersistent "Auto PropFormat not allowed here.".
  explicit TNativeXMLReader(TPropsFormat format);
  virtual ~TNativeXMLReader() = default;

  TPropsFormat PropsFormat() const noexcept { return FPropsFormat; }

  // With readRoot the values are read from root's first child named after the class (case
  // ignored). Without an element, nothing changes.
  void Read(TPersistent& instance, TXmlNode root, bool readRoot);
  // Clears the collection and adds one item per child element named exactly "o".
  void ReadCollection(TCollection& collection, TXmlNode node);
  // The attribute (pfAttributes) or the text of the child element (pfNodes) of that name.
  bool ReadValueText(TXmlNode node, WideStringView name, WideString& value) const;
  void ReadProperty(TPersistent& instance, const TPropInfo& prop, TXmlNode node);

  // A plain (unencrypted) file or text: a collection is read from the root, anything else from
  // the root's class element. Errors name the file.
  static void LoadFromFile(TPersistent& instance, WideStringView fileName);
  static void LoadXML(TPersistent& instance, WideStringView xml);

 protected:
  // An item that the reader has just made for a collection, before its element is read. Where
  // the item's element leaves out the element of a nested object, that object keeps the values
  // it was made with; a reader whose format yields other values there (the declared defaults)
  // sets the item to them here. This reader leaves the item as it was made.
  virtual void ItemMade(TCollectionItem& item) {}

 private:
  template <class Step>
  void Checked(Step step);
  void DoRead(TPersistent& instance, TXmlNode root, bool readRoot);
  void DoReadCollection(TCollection& collection, TXmlNode node);
  void DoReadProperty(TPersistent& instance, const TPropInfo& prop, const TElementIndex& index);
  bool ReadIndexedValue(const TElementIndex& index, WideStringView name, WideString& value) const;
  void DoReadStrings(const TPropInfo& prop, void* list, TXmlNode node);
  static void ReadDocument(TPersistent& instance, const TNativeXml& doc);

  TPropsFormat FPropsFormat;
  // True during the first pass, which converts every value but sets nothing.
  bool FChecking = false;
  bool FInside = false;
};

// The writer and reader that the entry points of QZXXml use.
class THackXMLWriter : public TNativeXMLWriter {
 public:
  using TNativeXMLWriter::TNativeXMLWriter;
};

class THackXMLReader : public TNativeXMLReader {
 public:
  using TNativeXMLReader::TNativeXMLReader;
};

}  // namespace qz
