// What users wait for in the XML layer: loading and saving a large encrypted XML data file, and
// writing and reading a settings object through its published properties.
//
// The 10 MB file is measured beside the two layers it stands on, in the same run: OpenSSL's raw
// double AES-128-ECB over the same ciphertext, and pugixml parsing the same plaintext. The ratio
// of BM_XmlLoadFromFile to the sum of those two is the overhead of our layers (file reading,
// trailer check, UTF-8 form check, copies).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "foundation/xml/NativeXMLPersistent.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "foundation/text/WideStrings.h"

namespace {

using namespace qz;

// ----- the 10 MB data file ------------------------------------------------------------------

struct DataFile {
  bench::ScratchDir Dir;
  WideString Name;
  WideString SaveName;
  std::string Plain;   // the UTF-8 plaintext
  std::string Cipher;  // the file's bytes

  DataFile() {
    Name = Dir.File("data.dat");
    SaveName = Dir.File("saved.dat");
    // An items-like document: references with attributes, texts with escapes and CJK.
    auto doc = CreateXmlDocument(u"References");
    for (int i = 0; WideToUTF8(XmlSaveToWideString(*doc)).size() < 10u << 20; ++i) {
      for (int j = 0; j < 500; ++j, ++i) {
        TXmlNode item = XmlNodeAddChild(doc->Root(), u"Item");
        XmlNodeAddIntAttribute(item, u"ID", i);
        XmlNodeAddAttribute(item, u"Type", u"Journal Article");
        XmlNodeSetValue(
            XmlNodeAddChild(item, u"Title"),
            u"On the measurement of <things> & \u4e2d\u6587\u6807\u9898 " + IntToStr(i));
        XmlNodeSetValue(XmlNodeAddChild(item, u"Author"), u"Smith, J.\r\nM\u00fcller, K.");
        XmlNodeSetValue(XmlNodeAddChild(item, u"Year"), IntToStr(1990 + i % 30));
        XmlNodeSetValue(XmlNodeAddChild(item, u"Pages"), u" ");
      }
    }
    if (!XmlSaveToFile(*doc, Name, true)) std::abort();
    Plain = WideToUTF8(XmlSaveToWideString(*doc));
    if (!LoadFileBytes(Name, Cipher, false)) std::abort();
  }
};

DataFile& File() {
  static DataFile file;
  return file;
}

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_XmlLoadFromFile(benchmark::State& state) {
  DataFile& f = File();
  for (auto _ : state) {
    TNativeXml doc;
    if (!XmlLoadFromFile(doc, f.Name, true)) std::abort();
    benchmark::DoNotOptimize(doc.Root());
  }
  SetBytes(state, f.Plain.size());
}

void BM_XmlSaveToFile(benchmark::State& state) {
  DataFile& f = File();
  TNativeXml doc;
  XmlLoadFromFile(doc, f.Name, true);
  for (auto _ : state) {
    if (!XmlSaveToFile(doc, f.SaveName, true)) std::abort();
  }
  SetBytes(state, f.Plain.size());
}

// The decryption and file reading alone (LoadFileBytes), for the split of the load.
void BM_LoadFileBytesDecrypt(benchmark::State& state) {
  DataFile& f = File();
  for (auto _ : state) {
    RawByteString bytes;
    if (!LoadFileBytes(f.Name, bytes, true)) std::abort();
    benchmark::DoNotOptimize(bytes.data());
  }
  SetBytes(state, f.Plain.size());
}

// OpenSSL's AES-128-ECB over the same ciphertext, each block deciphered twice, in place on one
// copy, as the data-file scheme requires. The key's value does not change the cost.
void BM_OpenSSLDoubleEcb(benchmark::State& state) {
  DataFile& f = File();
  bench::RawDoubleEcb ecb;
  for (auto _ : state) {
    std::string buffer = f.Cipher;
    ecb.Decrypt(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  SetBytes(state, f.Plain.size());
}

// pugixml parsing the plaintext from a copy, with the layer's parse options.
void BM_PugixmlParse(benchmark::State& state) {
  DataFile& f = File();
  for (auto _ : state) {
    pugi::xml_document doc;
    const auto result = doc.load_buffer(f.Plain.data(), f.Plain.size(),
                                        pugi::parse_cdata | pugi::parse_escapes |
                                            pugi::parse_ws_pcdata_single | pugi::parse_declaration,
                                        pugi::encoding_utf8);
    if (!result) std::abort();
    benchmark::DoNotOptimize(doc.first_child());
  }
  SetBytes(state, f.Plain.size());
}

// pugixml serialising the same document, compact, for the split of the save.
void BM_PugixmlSave(benchmark::State& state) {
  DataFile& f = File();
  pugi::xml_document doc;
  doc.load_buffer(f.Plain.data(), f.Plain.size(), pugi::parse_default, pugi::encoding_utf8);
  for (auto _ : state) {
    struct Sink : pugi::xml_writer {
      std::string out;
      void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
      }
    } sink;
    doc.save(sink, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    benchmark::DoNotOptimize(sink.out.data());
  }
  SetBytes(state, f.Plain.size());
}

BENCHMARK(BM_XmlLoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFileBytesDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSLDoubleEcb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlSaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSave)->Unit(benchmark::kMillisecond);

// ----- a settings object of 200 properties ---------------------------------------------------

QZ_ENUM(TBenchMode, bmA, bmB, bmC);

class TBenchSettings : public TPersistent {
  QZ_PUBLISHED(TBenchSettings, TPersistent);

 public:
  TBenchSettings() {
    for (int i = 0; i < 10; ++i) {
      TWideStringList* lists[] = {&List0, &List1, &List2, &List3, &List4,
                                  &List5, &List6, &List7, &List8, &List9};
      for (int j = 0; j < 5; ++j) lists[i]->Add(u"Style " + IntToStr(j));
    }
    WideString* texts[] = {&Text0, &Text10, &Text20, &Text30, &Text40, &Text49};
    for (WideString* t : texts) *t = u"https://example.org/some/path?q=1&r=2";
  }
  int32_t Int0 = 0;
  int32_t Int1 = 1;
  int32_t Int2 = 2;
  int32_t Int3 = 3;
  int32_t Int4 = 4;
  int32_t Int5 = 5;
  int32_t Int6 = 6;
  int32_t Int7 = 7;
  int32_t Int8 = 8;
  int32_t Int9 = 9;
  int32_t Int10 = 10;
  int32_t Int11 = 11;
  int32_t Int12 = 12;
  int32_t Int13 = 13;
  int32_t Int14 = 14;
  int32_t Int15 = 15;
  int32_t Int16 = 16;
  int32_t Int17 = 17;
  int32_t Int18 = 18;
  int32_t Int19 = 19;
  int32_t Int20 = 20;
  int32_t Int21 = 21;
  int32_t Int22 = 22;
  int32_t Int23 = 23;
  int32_t Int24 = 24;
  int32_t Int25 = 25;
  int32_t Int26 = 26;
  int32_t Int27 = 27;
  int32_t Int28 = 28;
  int32_t Int29 = 29;
  int32_t Int30 = 30;
  int32_t Int31 = 31;
  int32_t Int32 = 32;
  int32_t Int33 = 33;
  int32_t Int34 = 34;
  int32_t Int35 = 35;
  int32_t Int36 = 36;
  int32_t Int37 = 37;
  int32_t Int38 = 38;
  int32_t Int39 = 39;
  int32_t Int40 = 40;
  int32_t Int41 = 41;
  int32_t Int42 = 42;
  int32_t Int43 = 43;
  int32_t Int44 = 44;
  int32_t Int45 = 45;
  int32_t Int46 = 46;
  int32_t Int47 = 47;
  int32_t Int48 = 48;
  int32_t Int49 = 49;
  bool Bool0 = false;
  bool Bool1 = true;
  bool Bool2 = false;
  bool Bool3 = true;
  bool Bool4 = false;
  bool Bool5 = true;
  bool Bool6 = false;
  bool Bool7 = true;
  bool Bool8 = false;
  bool Bool9 = true;
  bool Bool10 = false;
  bool Bool11 = true;
  bool Bool12 = false;
  bool Bool13 = true;
  bool Bool14 = false;
  bool Bool15 = true;
  bool Bool16 = false;
  bool Bool17 = true;
  bool Bool18 = false;
  bool Bool19 = true;
  bool Bool20 = false;
  bool Bool21 = true;
  bool Bool22 = false;
  bool Bool23 = true;
  bool Bool24 = false;
  bool Bool25 = true;
  bool Bool26 = false;
  bool Bool27 = true;
  bool Bool28 = false;
  bool Bool29 = true;
  bool Bool30 = false;
  bool Bool31 = true;
  bool Bool32 = false;
  bool Bool33 = true;
  bool Bool34 = false;
  bool Bool35 = true;
  bool Bool36 = false;
  bool Bool37 = true;
  bool Bool38 = false;
  bool Bool39 = true;
  bool Bool40 = false;
  bool Bool41 = true;
  bool Bool42 = false;
  bool Bool43 = true;
  bool Bool44 = false;
  bool Bool45 = true;
  bool Bool46 = false;
  bool Bool47 = true;
  bool Bool48 = false;
  bool Bool49 = true;
  WideString Text0;
  WideString Text1;
  WideString Text2;
  WideString Text3;
  WideString Text4;
  WideString Text5;
  WideString Text6;
  WideString Text7;
  WideString Text8;
  WideString Text9;
  WideString Text10;
  WideString Text11;
  WideString Text12;
  WideString Text13;
  WideString Text14;
  WideString Text15;
  WideString Text16;
  WideString Text17;
  WideString Text18;
  WideString Text19;
  WideString Text20;
  WideString Text21;
  WideString Text22;
  WideString Text23;
  WideString Text24;
  WideString Text25;
  WideString Text26;
  WideString Text27;
  WideString Text28;
  WideString Text29;
  WideString Text30;
  WideString Text31;
  WideString Text32;
  WideString Text33;
  WideString Text34;
  WideString Text35;
  WideString Text36;
  WideString Text37;
  WideString Text38;
  WideString Text39;
  WideString Text40;
  WideString Text41;
  WideString Text42;
  WideString Text43;
  WideString Text44;
  WideString Text45;
  WideString Text46;
  WideString Text47;
  WideString Text48;
  WideString Text49;
  TBenchMode Mode0 = bmB;
  TBenchMode Mode1 = bmB;
  TBenchMode Mode2 = bmB;
  TBenchMode Mode3 = bmB;
  TBenchMode Mode4 = bmB;
  TBenchMode Mode5 = bmB;
  TBenchMode Mode6 = bmB;
  TBenchMode Mode7 = bmB;
  TBenchMode Mode8 = bmB;
  TBenchMode Mode9 = bmB;
  TBenchMode Mode10 = bmB;
  TBenchMode Mode11 = bmB;
  TBenchMode Mode12 = bmB;
  TBenchMode Mode13 = bmB;
  TBenchMode Mode14 = bmB;
  TBenchMode Mode15 = bmB;
  TBenchMode Mode16 = bmB;
  TBenchMode Mode17 = bmB;
  TBenchMode Mode18 = bmB;
  TBenchMode Mode19 = bmB;
  TBenchMode Mode20 = bmB;
  TBenchMode Mode21 = bmB;
  TBenchMode Mode22 = bmB;
  TBenchMode Mode23 = bmB;
  TBenchMode Mode24 = bmB;
  TBenchMode Mode25 = bmB;
  TBenchMode Mode26 = bmB;
  TBenchMode Mode27 = bmB;
  TBenchMode Mode28 = bmB;
  TBenchMode Mode29 = bmB;
  TBenchMode Mode30 = bmB;
  TBenchMode Mode31 = bmB;
  TBenchMode Mode32 = bmB;
  TBenchMode Mode33 = bmB;
  TBenchMode Mode34 = bmB;
  TBenchMode Mode35 = bmB;
  TBenchMode Mode36 = bmB;
  TBenchMode Mode37 = bmB;
  TBenchMode Mode38 = bmB;
  TBenchMode Mode39 = bmB;
  TWideStringList List0;
  TWideStringList List1;
  TWideStringList List2;
  TWideStringList List3;
  TWideStringList List4;
  TWideStringList List5;
  TWideStringList List6;
  TWideStringList List7;
  TWideStringList List8;
  TWideStringList List9;
};
QZ_PUBLISH(
    TBenchSettings, QZ_PROP(Int0, Int0, 0), QZ_PROP(Int1, Int1, 0), QZ_PROP(Int2, Int2, 0),
    QZ_PROP(Int3, Int3, 0), QZ_PROP(Int4, Int4, 0), QZ_PROP(Int5, Int5, 0), QZ_PROP(Int6, Int6, 0),
    QZ_PROP(Int7, Int7, 0), QZ_PROP(Int8, Int8, 0), QZ_PROP(Int9, Int9, 0),
    QZ_PROP(Int10, Int10, 0), QZ_PROP(Int11, Int11, 0), QZ_PROP(Int12, Int12, 0),
    QZ_PROP(Int13, Int13, 0), QZ_PROP(Int14, Int14, 0), QZ_PROP(Int15, Int15, 0),
    QZ_PROP(Int16, Int16, 0), QZ_PROP(Int17, Int17, 0), QZ_PROP(Int18, Int18, 0),
    QZ_PROP(Int19, Int19, 0), QZ_PROP(Int20, Int20, 0), QZ_PROP(Int21, Int21, 0),
    QZ_PROP(Int22, Int22, 0), QZ_PROP(Int23, Int23, 0), QZ_PROP(Int24, Int24, 0),
    QZ_PROP(Int25, Int25, 0), QZ_PROP(Int26, Int26, 0), QZ_PROP(Int27, Int27, 0),
    QZ_PROP(Int28, Int28, 0), QZ_PROP(Int29, Int29, 0), QZ_PROP(Int30, Int30, 0),
    QZ_PROP(Int31, Int31, 0), QZ_PROP(Int32, Int32, 0), QZ_PROP(Int33, Int33, 0),
    QZ_PROP(Int34, Int34, 0), QZ_PROP(Int35, Int35, 0), QZ_PROP(Int36, Int36, 0),
    QZ_PROP(Int37, Int37, 0), QZ_PROP(Int38, Int38, 0), QZ_PROP(Int39, Int39, 0),
    QZ_PROP(Int40, Int40, 0), QZ_PROP(Int41, Int41, 0), QZ_PROP(Int42, Int42, 0),
    QZ_PROP(Int43, Int43, 0), QZ_PROP(Int44, Int44, 0), QZ_PROP(Int45, Int45, 0),
    QZ_PROP(Int46, Int46, 0), QZ_PROP(Int47, Int47, 0), QZ_PROP(Int48, Int48, 0),
    QZ_PROP(Int49, Int49, 0), QZ_PROP(Bool0, Bool0, false), QZ_PROP(Bool1, Bool1, false),
    QZ_PROP(Bool2, Bool2, false), QZ_PROP(Bool3, Bool3, false), QZ_PROP(Bool4, Bool4, false),
    QZ_PROP(Bool5, Bool5, false), QZ_PROP(Bool6, Bool6, false), QZ_PROP(Bool7, Bool7, false),
    QZ_PROP(Bool8, Bool8, false), QZ_PROP(Bool9, Bool9, false), QZ_PROP(Bool10, Bool10, false),
    QZ_PROP(Bool11, Bool11, false), QZ_PROP(Bool12, Bool12, false), QZ_PROP(Bool13, Bool13, false),
    QZ_PROP(Bool14, Bool14, false), QZ_PROP(Bool15, Bool15, false), QZ_PROP(Bool16, Bool16, false),
    QZ_PROP(Bool17, Bool17, false), QZ_PROP(Bool18, Bool18, false), QZ_PROP(Bool19, Bool19, false),
    QZ_PROP(Bool20, Bool20, false), QZ_PROP(Bool21, Bool21, false), QZ_PROP(Bool22, Bool22, false),
    QZ_PROP(Bool23, Bool23, false), QZ_PROP(Bool24, Bool24, false), QZ_PROP(Bool25, Bool25, false),
    QZ_PROP(Bool26, Bool26, false), QZ_PROP(Bool27, Bool27, false), QZ_PROP(Bool28, Bool28, false),
    QZ_PROP(Bool29, Bool29, false), QZ_PROP(Bool30, Bool30, false), QZ_PROP(Bool31, Bool31, false),
    QZ_PROP(Bool32, Bool32, false), QZ_PROP(Bool33, Bool33, false), QZ_PROP(Bool34, Bool34, false),
    QZ_PROP(Bool35, Bool35, false), QZ_PROP(Bool36, Bool36, false), QZ_PROP(Bool37, Bool37, false),
    QZ_PROP(Bool38, Bool38, false), QZ_PROP(Bool39, Bool39, false), QZ_PROP(Bool40, Bool40, false),
    QZ_PROP(Bool41, Bool41, false), QZ_PROP(Bool42, Bool42, false), QZ_PROP(Bool43, Bool43, false),
    QZ_PROP(Bool44, Bool44, false), QZ_PROP(Bool45, Bool45, false), QZ_PROP(Bool46, Bool46, false),
    QZ_PROP(Bool47, Bool47, false), QZ_PROP(Bool48, Bool48, false), QZ_PROP(Bool49, Bool49, false),
    QZ_PROP(Text0, Text0), QZ_PROP(Text1, Text1), QZ_PROP(Text2, Text2), QZ_PROP(Text3, Text3),
    QZ_PROP(Text4, Text4), QZ_PROP(Text5, Text5), QZ_PROP(Text6, Text6), QZ_PROP(Text7, Text7),
    QZ_PROP(Text8, Text8), QZ_PROP(Text9, Text9), QZ_PROP(Text10, Text10), QZ_PROP(Text11, Text11),
    QZ_PROP(Text12, Text12), QZ_PROP(Text13, Text13), QZ_PROP(Text14, Text14),
    QZ_PROP(Text15, Text15), QZ_PROP(Text16, Text16), QZ_PROP(Text17, Text17),
    QZ_PROP(Text18, Text18), QZ_PROP(Text19, Text19), QZ_PROP(Text20, Text20),
    QZ_PROP(Text21, Text21), QZ_PROP(Text22, Text22), QZ_PROP(Text23, Text23),
    QZ_PROP(Text24, Text24), QZ_PROP(Text25, Text25), QZ_PROP(Text26, Text26),
    QZ_PROP(Text27, Text27), QZ_PROP(Text28, Text28), QZ_PROP(Text29, Text29),
    QZ_PROP(Text30, Text30), QZ_PROP(Text31, Text31), QZ_PROP(Text32, Text32),
    QZ_PROP(Text33, Text33), QZ_PROP(Text34, Text34), QZ_PROP(Text35, Text35),
    QZ_PROP(Text36, Text36), QZ_PROP(Text37, Text37), QZ_PROP(Text38, Text38),
    QZ_PROP(Text39, Text39), QZ_PROP(Text40, Text40), QZ_PROP(Text41, Text41),
    QZ_PROP(Text42, Text42), QZ_PROP(Text43, Text43), QZ_PROP(Text44, Text44),
    QZ_PROP(Text45, Text45), QZ_PROP(Text46, Text46), QZ_PROP(Text47, Text47),
    QZ_PROP(Text48, Text48), QZ_PROP(Text49, Text49), QZ_PROP(Mode0, Mode0, bmA),
    QZ_PROP(Mode1, Mode1, bmA), QZ_PROP(Mode2, Mode2, bmA), QZ_PROP(Mode3, Mode3, bmA),
    QZ_PROP(Mode4, Mode4, bmA), QZ_PROP(Mode5, Mode5, bmA), QZ_PROP(Mode6, Mode6, bmA),
    QZ_PROP(Mode7, Mode7, bmA), QZ_PROP(Mode8, Mode8, bmA), QZ_PROP(Mode9, Mode9, bmA),
    QZ_PROP(Mode10, Mode10, bmA), QZ_PROP(Mode11, Mode11, bmA), QZ_PROP(Mode12, Mode12, bmA),
    QZ_PROP(Mode13, Mode13, bmA), QZ_PROP(Mode14, Mode14, bmA), QZ_PROP(Mode15, Mode15, bmA),
    QZ_PROP(Mode16, Mode16, bmA), QZ_PROP(Mode17, Mode17, bmA), QZ_PROP(Mode18, Mode18, bmA),
    QZ_PROP(Mode19, Mode19, bmA), QZ_PROP(Mode20, Mode20, bmA), QZ_PROP(Mode21, Mode21, bmA),
    QZ_PROP(Mode22, Mode22, bmA), QZ_PROP(Mode23, Mode23, bmA), QZ_PROP(Mode24, Mode24, bmA),
    QZ_PROP(Mode25, Mode25, bmA), QZ_PROP(Mode26, Mode26, bmA), QZ_PROP(Mode27, Mode27, bmA),
    QZ_PROP(Mode28, Mode28, bmA), QZ_PROP(Mode29, Mode29, bmA), QZ_PROP(Mode30, Mode30, bmA),
    QZ_PROP(Mode31, Mode31, bmA), QZ_PROP(Mode32, Mode32, bmA), QZ_PROP(Mode33, Mode33, bmA),
    QZ_PROP(Mode34, Mode34, bmA), QZ_PROP(Mode35, Mode35, bmA), QZ_PROP(Mode36, Mode36, bmA),
    QZ_PROP(Mode37, Mode37, bmA), QZ_PROP(Mode38, Mode38, bmA), QZ_PROP(Mode39, Mode39, bmA),
    QZ_PROP(List0, List0), QZ_PROP(List1, List1), QZ_PROP(List2, List2), QZ_PROP(List3, List3),
    QZ_PROP(List4, List4), QZ_PROP(List5, List5), QZ_PROP(List6, List6), QZ_PROP(List7, List7),
    QZ_PROP(List8, List8), QZ_PROP(List9, List9));

void BM_Settings200Write(benchmark::State& state) {
  TBenchSettings settings;
  std::size_t size = 0;
  for (auto _ : state) {
    auto doc = CreateXmlDocument(u"QZSettings");
    XmlNodeWriteObject(doc->Root(), settings, true);
    const WideString text = XmlSaveToWideString(*doc);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["chars"] = static_cast<double>(size);
}

void BM_Settings200Read(benchmark::State& state) {
  TBenchSettings settings;
  auto doc = CreateXmlDocument(u"QZSettings");
  XmlNodeWriteObject(doc->Root(), settings, true);
  const WideString text = XmlSaveToWideString(*doc);
  for (auto _ : state) {
    TNativeXml loaded;
    XmlLoadFromWideString(loaded, text);
    TBenchSettings back;
    XmlNodeReadObject(loaded.Root(), back, true);
    benchmark::DoNotOptimize(back.Int49);
  }
}

// The whole settings-file round trip: encrypted save and load of the file.
void BM_Settings200FileRoundTrip(benchmark::State& state) {
  DataFile& f = File();
  const WideString name = f.Dir.File("settings.dat");
  TBenchSettings settings;
  for (auto _ : state) {
    auto doc = CreateXmlDocument(u"QZSettings");
    XmlNodeWriteObject(doc->Root(), settings, true);
    if (!XmlSaveToFile(*doc, name, true)) std::abort();
    TNativeXml loaded;
    if (!XmlLoadFromFile(loaded, name, true)) std::abort();
    TBenchSettings back;
    XmlNodeReadObject(loaded.Root(), back, true);
    benchmark::DoNotOptimize(back.Int49);
  }
}

BENCHMARK(BM_Settings200Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Settings200Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Settings200FileRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
