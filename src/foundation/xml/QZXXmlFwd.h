// The XML layer's classes by name only, for headers that pass them along without using them.
#pragma once

namespace qz {

class TXmlNode;
class TNativeXml;

}  // namespace qz
