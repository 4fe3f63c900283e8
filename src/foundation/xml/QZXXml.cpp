#include "foundation/xml/QZXXml.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstring>
#include <utility>

#include "foundation/xml/NativeXMLPersistent.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "base/QZXSysPath.h"

namespace qz {

namespace {

// Text children are kept when they are an element's only child, so that a value of blanks only
// survives while the indentation of a readable file does not become text; line ends are left
// as they are (no end-of-line or attribute white-space normalisation), so a carriage return and
// line feed inside a value come back as they went in. Comments and processing instructions are
// dropped unless the document keeps them; a document type declaration is skipped without
// expanding anything it declares. References are decoded by the parser (kEscapeOptions) or, where
// it would decode one wrongly, afterwards (DecodeReferences).
constexpr unsigned kParseOptions =
    pugi::parse_cdata | pugi::parse_ws_pcdata_single | pugi::parse_declaration;
constexpr unsigned kEscapeOptions = pugi::parse_escapes;
constexpr unsigned kCommentOptions = pugi::parse_comments | pugi::parse_pi;

std::string ZeroTerminated(std::string_view s) { return std::string(s); }

bool IsAsciiLetterFold(unsigned char a, unsigned char b) noexcept {
  if (a == b) return true;
  if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
  if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
  return a == b;
}

// Attribute names: the letters a to z compared without case, every other byte exactly.
bool SameNameAZ(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!IsAsciiLetterFold(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool IsAscii(std::string_view s) noexcept {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Element names: letter case ignored (Unicode case folding beyond ASCII).
bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) return SameNameAZ(a, b);
  const WideString wa = UTF8ToWide(a);
  const WideString wb = UTF8ToWide(b);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t r =
      u_strCaseCompare(reinterpret_cast<const UChar*>(wa.data()), static_cast<int32_t>(wa.size()),
                       reinterpret_cast<const UChar*>(wb.data()), static_cast<int32_t>(wb.size()),
                       U_FOLD_CASE_DEFAULT, &status);
  return U_SUCCESS(status) && r == 0;
}

// True when the bytes are exactly what WideToUTF8 makes of their UTF8ToWide reading: one- to
// three-byte sequences, each the shortest for its value. Such text can skip the round trip
// through UTF-16 that the file and string forms are defined by.
bool IsSystemUtf8(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return false;
      if (c == 0xE0 && p[i + 1] < 0xA0) return false;
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

std::string SystemUtf8(std::string&& bytes) {
  if (IsSystemUtf8(bytes)) return std::move(bytes);
  return WideToUTF8(UTF8ToWide(bytes));
}

// Nothing but blanks, after an optional byte-order mark.
bool IsBlankText(std::string_view s) noexcept {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

TXmlElementType TypeOf(pugi::xml_node_type t) noexcept {
  switch (t) {
    case pugi::node_element:
      return xeNormal;
    case pugi::node_pcdata:
      return xeCharData;
    case pugi::node_cdata:
      return xeCData;
    case pugi::node_comment:
      return xeComment;
    case pugi::node_declaration:
      return xeDeclaration;
    case pugi::node_pi:
      return xeQuestion;
    case pugi::node_doctype:
      return xeDoctype;
    default:
      return xeUnknown;
  }
}

pugi::xml_attribute AttributeAt(pugi::xml_node node, int index) noexcept {
  if (index < 0) return {};
  pugi::xml_attribute a = node.first_attribute();
  for (int i = 0; a && i < index; ++i) a = a.next_attribute();
  return a;
}

pugi::xml_attribute AttributeNamed(pugi::xml_node node, std::string_view name) noexcept {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (SameNameAZ(a.name(), name)) return a;
  }
  return {};
}

pugi::xml_node FirstElementOf(pugi::xml_node node) noexcept {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return c;
  }
  return {};
}

// Hexadecimal (BinHex) text of binary data, in lines of 76 characters.
constexpr std::size_t kBinaryLineLength = 76;

std::string ToBinHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2 + bytes.size() / 19);
  std::size_t column = 0;
  for (char ch : bytes) {
    if (column == kBinaryLineLength) {
      out += "\r\n";
      column = 0;
    }
    const auto b = static_cast<unsigned char>(ch);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    column += 2;
  }
  return out;
}

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

RawByteString FromBinHex(std::string_view text) {
  RawByteString out;
  out.reserve(text.size() / 2);
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    const int v = HexValue(c);
    if (v < 0) return {};
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  if (high >= 0) return {};
  return out;
}

// ----- references ----------------------------------------------------------------------------
//
// The parser writes a reference to no character (NUL, a surrogate, a number beyond U+10FFFF or
// beyond 32 bits) as bytes that end the value early or that the system's UTF-8 reader takes
// together with what follows; such a reference must read as U+FFFD. And it keeps a blank written
// as a reference as a text beside other nodes, where the same blank written out is layout and
// would be dropped when read again. A document holding either is parsed raw and its references
// decoded here, as the parser decodes them otherwise: the five predefined entities and the
// references "&#<decimal>;" and "&#x<hexadecimal>;" (a lower-case x); any other text that begins
// with "&" stays as written.

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kLastCharacter = 0x10FFFF;
constexpr uint32_t kNoCharacter = 0xFFFFFFFF;

// The length of the reference that text (which begins with "&") begins with, and its character
// (kNoCharacter for a reference to none); 0 when the text begins with no reference.
std::size_t MatchReference(std::string_view text, uint32_t& character) noexcept {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
  for (const auto& [entity, c] : kEntities) {
    if (text.starts_with(entity)) {
      character = static_cast<unsigned char>(c);
      return entity.size();
    }
  }
  if (text.size() < 3 || text[1] != '#') return 0;
  const bool hex = text[2] == 'x';
  const std::size_t first = hex ? 3 : 2;
  std::size_t i = first;
  uint32_t value = 0;
  while (i < text.size()) {
    const int digit =
        hex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) break;
    // Past the last character the value only has to stay past it.
    if (value <= kLastCharacter) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    ++i;
  }
  if (i == first || i == text.size() || text[i] != ';') return 0;
  const bool noCharacter =
      value == 0 || value > kLastCharacter || (value >= 0xD800 && value <= 0xDFFF);
  character = noCharacter ? kNoCharacter : value;
  return i + 1;
}

// Whether the parser would read a reference of the text wrongly (see above). Any "&#" counts, in
// a comment or CDATA section too: that costs only the slower reading.
bool NeedsOwnReferenceDecoding(std::string_view text) {
  for (std::size_t amp = text.find("&#"); amp != std::string_view::npos;
       amp = text.find("&#", amp + 2)) {
    uint32_t c = 0;
    if (MatchReference(text.substr(amp), c) == 0) continue;
    if (c == kNoCharacter || c == ' ' || c == '\t' || c == '\r' || c == '\n') return true;
  }
  return false;
}

// The raw text with its references decoded into out; false (out untouched) when there are none.
bool DecodeReferences(std::string_view raw, std::string& out) {
  std::size_t amp = raw.find('&');
  if (amp == std::string_view::npos) return false;
  out.clear();
  std::size_t done = 0;
  while (amp != std::string_view::npos) {
    uint32_t character = 0;
    const std::size_t length = MatchReference(raw.substr(amp), character);
    if (length == 0) {
      amp = raw.find('&', amp + 1);
      continue;
    }
    out.append(raw.substr(done, amp - done));
    AppendUTF8CodePoint(out, character == kNoCharacter ? kReplacementCharacter : character);
    done = amp + length;
    amp = raw.find('&', done);
  }
  out.append(raw.substr(done));
  return true;
}

// Every attribute value and every text of the document, in document order and without recursion
// (documents may nest deeply). CDATA, comments and processing instructions hold no references.
// A text that references make blank is layout like any blank text beside other nodes, and goes.
void DecodeReferences(pugi::xml_document& doc) {
  std::string decoded;
  pugi::xml_node node = doc.first_child();
  while (node) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      if (DecodeReferences(a.value(), decoded)) a.set_value(decoded.data(), decoded.size());
    }
    pugi::xml_node next = node.first_child();
    if (!next) {
      next = node;
      while (next && !next.next_sibling()) next = next.parent();
      if (next) next = next.next_sibling();
    }
    if (node.type() == pugi::node_pcdata && DecodeReferences(node.value(), decoded)) {
      const bool blank = decoded.find_first_not_of(" \t\r\n") == std::string::npos;
      if (blank && (node.previous_sibling() || node.next_sibling())) {
        node.parent().remove_child(node);
      } else {
        node.set_value(decoded.data(), decoded.size());
      }
    }
    node = next;
  }
}

// ----- ">" in attribute values -----------------------------------------------------------------
//
// The serialiser leaves ">" in attribute values as it is. Written as "&gt;", a value never holds
// "/>", by which the configuration lists find the end of a file's description without parsing
// the file.

// The serialiser's text with every ">" inside an attribute value written "&gt;". In that text
// "<" always begins markup (texts and values have it escaped) and values stand in double quotes
// (a double quote inside one is escaped); comments, CDATA sections, processing instructions and
// a document type are passed over to their ends; in a start tag or the XML declaration, a ">"
// between quotes belongs to a value.
std::string EscapeGreaterThanInAttributes(std::string text) {
  std::string out;
  std::size_t copied = 0;
  auto escape = [&](std::size_t at) {
    out.append(text, copied, at - copied);
    out += "&gt;";
    copied = at + 1;
  };
  auto after = [&](std::size_t from, std::string_view end) {
    const std::size_t found = text.find(end, from);
    return found == std::string::npos ? found : found + end.size();
  };
  std::size_t i = 0;
  while (i < text.size() && (i = text.find('<', i)) != std::string::npos) {
    const std::string_view rest = std::string_view(text).substr(i);
    const bool declaration = rest.size() > 5 && rest.starts_with("<?") &&
                             SameNameAZ(rest.substr(2, 3), "xml") &&
                             (rest[5] == ' ' || rest[5] == '?');
    if (rest.starts_with("<!--")) {
      i = after(i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = after(i + 9, "]]>");
    } else if (rest.starts_with("<?") && !declaration) {
      i = after(i + 2, "?>");
    } else if (rest.starts_with("<!")) {
      i = after(i + 2, ">");
    } else {
      // A tag: the next ">" ends it unless a value, which starts with a quote before that ">",
      // holds it.
      ++i;
      std::size_t gt = text.find('>', i);
      while (gt != std::string::npos) {
        const std::size_t quote = std::string_view(text).substr(i, gt - i).find('"');
        if (quote == std::string_view::npos) break;
        const std::size_t open = i + quote;
        const std::size_t close = text.find('"', open + 1);
        const std::size_t end = close == std::string::npos ? text.size() : close;
        for (; gt < end; gt = text.find('>', gt + 1)) escape(gt);
        i = end + 1;
      }
      i = gt == std::string::npos ? gt : gt + 1;
    }
  }
  if (copied == 0) return text;
  out.append(text, copied);
  return out;
}

}  // namespace

// ----- TXmlNode --------------------------------------------------------------------------------

TXmlElementType TXmlNode::ElementType() const noexcept {
  return FNode ? TypeOf(FNode.type()) : xeUnknown;
}

std::string_view TXmlNode::Name() const noexcept { return FNode.name(); }

void TXmlNode::SetName(std::string_view name) {
  if (FNode) FNode.set_name(ZeroTerminated(name).c_str());
}

TXmlNode TXmlNode::Parent() const noexcept {
  pugi::xml_node p = FNode.parent();
  return p.type() == pugi::node_document ? TXmlNode() : TXmlNode(p);
}

TXmlNode TXmlNode::DocumentRoot() const noexcept {
  if (!FNode) return {};
  return TXmlNode(FirstElementOf(FNode.root()));
}

std::string_view TXmlNode::ValueAsString() const noexcept { return FNode.child_value(); }

void TXmlNode::SetValueAsString(std::string_view value) {
  if (!FNode) return;
  for (pugi::xml_node c = FNode.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) FNode.remove_child(c);
    c = next;
  }
  if (value.empty()) return;
  pugi::xml_node text = FNode.first_child()
                            ? FNode.insert_child_before(pugi::node_pcdata, FNode.first_child())
                            : FNode.append_child(pugi::node_pcdata);
  text.set_value(value.data(), value.size());
}

int TXmlNode::AttributeCount() const noexcept {
  int n = 0;
  for (pugi::xml_attribute a = FNode.first_attribute(); a; a = a.next_attribute()) ++n;
  return n;
}

std::string_view TXmlNode::AttributeName(int index) const noexcept {
  return AttributeAt(FNode, index).name();
}

std::string_view TXmlNode::AttributeValue(int index) const noexcept {
  return AttributeAt(FNode, index).value();
}

int TXmlNode::AttributeIndexOf(std::string_view name) const noexcept {
  int i = 0;
  for (pugi::xml_attribute a = FNode.first_attribute(); a; a = a.next_attribute(), ++i) {
    if (SameNameAZ(a.name(), name)) return i;
  }
  return -1;
}

void TXmlNode::AttributeAdd(std::string_view name, std::string_view value) {
  if (!FNode) return;
  pugi::xml_attribute a = FNode.append_attribute(ZeroTerminated(name).c_str());
  a.set_value(value.data(), value.size());
}

void TXmlNode::AttributeDelete(int index) {
  pugi::xml_attribute a = AttributeAt(FNode, index);
  if (a) FNode.remove_attribute(a);
}

std::string TXmlNode::ReadAttributeString(std::string_view name, std::string_view def) const {
  pugi::xml_attribute a = AttributeNamed(FNode, name);
  return a ? std::string(a.value()) : std::string(def);
}

int32_t TXmlNode::ReadAttributeInteger(std::string_view name, int32_t def) const {
  pugi::xml_attribute a = AttributeNamed(FNode, name);
  if (!a) return def;
  return StrToIntDef(AsciiToWide(a.value()), def);
}

void TXmlNode::WriteAttributeString(std::string_view name, std::string_view value) {
  if (!FNode) return;
  pugi::xml_attribute a = AttributeNamed(FNode, name);
  if (a) {
    a.set_value(value.data(), value.size());
  } else {
    AttributeAdd(name, value);
  }
}

void TXmlNode::WriteAttributeInteger(std::string_view name, int32_t value) {
  WriteAttributeString(name, std::to_string(value));
}

int TXmlNode::NodeCount() const noexcept {
  int n = 0;
  for (TXmlNode c = FirstElement(); c; c = c.NextElement()) ++n;
  return n;
}

TXmlNode TXmlNode::Nodes(int index) const noexcept {
  if (index < 0) return {};
  TXmlNode c = FirstElement();
  for (int i = 0; c && i < index; ++i) c = c.NextElement();
  return c;
}

TXmlNode TXmlNode::FirstElement() const noexcept { return TXmlNode(FirstElementOf(FNode)); }

TXmlNode TXmlNode::NextElement() const noexcept {
  for (pugi::xml_node c = FNode.next_sibling(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return TXmlNode(c);
  }
  return {};
}

TXmlNode TXmlNode::NodeByName(std::string_view name) const {
  for (TXmlNode c = FirstElement(); c; c = c.NextElement()) {
    if (SameNameNoCase(c.Name(), name)) return c;
  }
  return {};
}

TXmlNode TXmlNode::NodeNew(std::string_view name) {
  if (!FNode) return {};
  return TXmlNode(FNode.append_child(ZeroTerminated(name).c_str()));
}

TXmlNode TXmlNode::NodeFindOrCreate(std::string_view name) {
  TXmlNode found = NodeByName(name);
  return found ? found : NodeNew(name);
}

void TXmlNode::NodeRemove(TXmlNode child) {
  if (FNode && child) FNode.remove_child(child.FNode);
}

void TXmlNode::Clear() {
  FNode.remove_children();
  FNode.remove_attributes();
}

RawByteString TXmlNode::BinaryString() const { return FromBinHex(ValueAsString()); }

void TXmlNode::SetBinaryString(std::string_view bytes) { SetValueAsString(ToBinHex(bytes)); }

// ----- TNativeXml ------------------------------------------------------------------------------

TNativeXml::TNativeXml() : TNativeXml(std::string_view{}) {}

TNativeXml::TNativeXml(std::string_view rootName) : FDoc(std::make_unique<pugi::xml_document>()) {
  pugi::xml_node decl = FDoc->append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  FDoc->append_child(ZeroTerminated(rootName).c_str());
}

TNativeXml::TNativeXml(TEmpty) : FDoc(std::make_unique<pugi::xml_document>()) {}

TNativeXml::~TNativeXml() = default;

TXmlNode TNativeXml::Root() const noexcept { return TXmlNode(FirstElementOf(*FDoc)); }

int TNativeXml::RootNodeCount() const noexcept {
  int n = 0;
  for (pugi::xml_node c = FDoc->first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

TXmlNode TNativeXml::RootNodes(int index) const noexcept {
  if (index < 0) return {};
  pugi::xml_node c = FDoc->first_child();
  for (int i = 0; c && i < index; ++i) c = c.next_sibling();
  return TXmlNode(c);
}

void TNativeXml::RootNodeDelete(int index) {
  TXmlNode n = RootNodes(index);
  if (n) FDoc->remove_child(n.Handle());
}

void TNativeXml::Clear() {
  FDoc->reset();
  FBuffer.reset();
}

void TNativeXml::ReadFromString(std::string_view utf8) { ReadFromBuffer(std::string(utf8)); }

void TNativeXml::ReadFromBuffer(std::string&& utf8) {
  // Parsed in place into a new document, so that a failure leaves this one as it was. The
  // document points into the text, which therefore lives on the heap where no move relocates it.
  auto doc = std::make_unique<pugi::xml_document>();
  auto buffer = std::make_unique<std::string>(std::move(utf8));
  const bool blankInput = IsBlankText(*buffer);
  const bool ownDecoding = NeedsOwnReferenceDecoding(*buffer);
  const unsigned options =
      kParseOptions | (KeepComments ? kCommentOptions : 0u) | (ownDecoding ? 0u : kEscapeOptions);
  const pugi::xml_parse_result result =
      doc->load_buffer_inplace(buffer->data(), buffer->size(), options, pugi::encoding_utf8);
  // Only a text of blanks may hold no element; XML without a root element is malformed.
  const bool blank = result.status == pugi::status_no_document_element && blankInput;
  if (!result && !blank) {
    throw EXmlParseError(
        Format(Translate(u"XML parse error at byte %d: %s"),
               {static_cast<long long>(result.offset), AsciiToWide(result.description())}));
  }
  if (ownDecoding) DecodeReferences(*doc);
  FDoc = std::move(doc);
  FBuffer = std::move(buffer);
}

std::string TNativeXml::WriteToString() const {
  struct Writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override {
      out.append(static_cast<const char*>(data), size);
    }
  } w;
  const unsigned flags = pugi::format_no_declaration |
                         (XmlFormat == xfReadable ? pugi::format_indent : pugi::format_raw);
  FDoc->save(w, "  ", flags, pugi::encoding_utf8);
  return EscapeGreaterThanInAttributes(std::move(w.out));
}

// ----- documents -------------------------------------------------------------------------------

std::unique_ptr<TNativeXml> CreateXmlDocument(WideStringView rootName) {
  return std::make_unique<TNativeXml>(WideToUTF8(rootName));
}

void XmlLoadFromWideString(TNativeXml& doc, WideStringView text) {
  doc.ReadFromBuffer(WideToUTF8(text));
}

bool XmlLoadFromFile(TNativeXml& doc, WideStringView fileName, bool decrypt) {
  RawByteString bytes;
  if (!LoadFileBytes(fileName, bytes, decrypt)) return false;
  try {
    doc.ReadFromBuffer(SystemUtf8(std::move(bytes)));
  } catch (const EXmlParseError& e) {
    throw EXmlParseError(Format(u"%s: %s", {fileName, e.Message()}));
  }
  return true;
}

namespace {

std::string SaveText(TNativeXml& doc) {
  if (doc.RootNodes(0).ElementType() == xeDeclaration) doc.RootNodeDelete(0);
  return doc.WriteToString();
}

}  // namespace

WideString XmlSaveToWideString(TNativeXml& doc) { return UTF8ToWide(SaveText(doc)); }

bool XmlSaveToFile(TNativeXml& doc, WideStringView fileName, bool encrypt) {
  return SaveFileBytes(fileName, SystemUtf8(SaveText(doc)), encrypt);
}

// ----- element helpers -------------------------------------------------------------------------

void XmlNodeAddAttribute(TXmlNode node, WideStringView name, WideStringView value) {
  node.AttributeAdd(WideToUTF8(name), WideToUTF8(value));
}

void XmlNodeAddIntAttribute(TXmlNode node, WideStringView name, int32_t value) {
  node.AttributeAdd(WideToUTF8(name), std::to_string(value));
}

WideString XmlNodeGetAttribute(TXmlNode node, WideStringView name) {
  const int index = node.AttributeIndexOf(WideToUTF8(name));
  return index < 0 ? WideString() : UTF8ToWide(node.AttributeValue(index));
}

bool XmlNodeFindAttribute(TXmlNode node, WideStringView name, int32_t& index) {
  index = node.AttributeIndexOf(WideToUTF8(name));
  return index >= 0;
}

WideString XmlNodeGetAttributeValue(TXmlNode node, int32_t index) {
  QZ_CHECK(index >= 0);
  return UTF8ToWide(node.AttributeValue(index));
}

WideString XmlNodeGetAttributeName(TXmlNode node, int32_t index) {
  return UTF8ToWide(node.AttributeName(index));
}

WideString XmlNodeGetName(TXmlNode node) { return UTF8ToWide(node.Name()); }

void XmlNodeSetName(TXmlNode node, WideStringView name) { node.SetName(WideToUTF8(name)); }

bool XmlNodeIsElement(TXmlNode node, WideStringView name) {
  return node.ElementType() == xeNormal && node.Name() == WideToUTF8(name);
}

TXmlNode XmlNodeFindChild(TXmlNode node, WideStringView name) {
  return node.NodeByName(WideToUTF8(name));
}

TXmlNode XmlNodeAddChild(TXmlNode node, WideStringView name) {
  return node.NodeNew(WideToUTF8(name));
}

WideString XmlNodeGetValue(TXmlNode node) { return UTF8ToWide(node.ValueAsString()); }

void XmlNodeSetValue(TXmlNode node, WideStringView value) {
  node.SetValueAsString(WideToUTF8(value));
}

// ----- objects ---------------------------------------------------------------------------------

void XmlNodeWriteObject(TXmlNode node, const TPersistent& instance, bool writeRoot) {
  THackXMLWriter writer(node, GetDocPropsFormat(node));
  if (const auto* collection = dynamic_cast<const TCollection*>(&instance)) {
    writer.WriteCollection(*collection, node);
  } else {
    writer.Write(instance, node, writeRoot, true);
  }
}

void XmlNodeReadObject(TXmlNode node, TPersistent& instance, bool readRoot) {
  if (!node) return;
  THackXMLReader reader(GetDocPropsFormat(node));
  if (auto* collection = dynamic_cast<TCollection*>(&instance)) {
    reader.ReadCollection(*collection, node);
  } else {
    reader.Read(instance, node, readRoot);
  }
}

}  // namespace qz
