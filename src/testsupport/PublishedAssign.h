// The check that Assign copies everything a class saves, driven by the property tables so that
// it reaches every property a class has or gains later: an object is filled (every published
// property that is written gets a value other than the one it has, so other than a fresh
// object's; nested objects are filled the same way, and every collection gets two filled items),
// copied into a fresh object and into a used one, and all must save the same.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/xml/NativeXMLPersistent.h"
#include "foundation/xml/QZXPublished.h"

namespace qz::test {

class TPublishedFiller {
 public:
  // Each object filled gets texts and numbers of its own, so that two items of a collection
  // differ and a copy that mixes them up shows.
  void Fill(TPersistent& object, int depth = 0) {
    const int serial = ++FSerial;
    if (auto* collection = dynamic_cast<TCollection*>(&object); collection && depth < kDeepest) {
      for (int i = 0; i < 2; ++i) Fill(collection->AddItem(), depth + 1);
    }
    for (const TPropInfo& prop : object.ClassInfo().Properties()) {
      if (!prop.IsReadWrite()) continue;  // never saved
      if (prop.Kind == TPropKind::pkClass) {
        TPersistent* nested = prop.GetObject(object);
        if (nested != nullptr && depth < kDeepest) Fill(*nested, depth + 1);
      } else if (prop.Kind == TPropKind::pkStringList) {
        FillLines(prop, object, serial);
      } else {
        FillValue(prop, object, serial);
      }
    }
  }

 private:
  static constexpr int kDeepest = 8;

  static void FillLines(const TPropInfo& prop, TPersistent& object, int serial) {
    void* list = prop.GetList(object);
    if (list == nullptr) return;
    const TStringListOps& ops = *prop.ListOps;
    ops.Clear(list);
    ops.AddEmpty(list, 3);
    // The middle line stays empty: lists keep their empty lines.
    ops.Put(list, 0, Text(prop, serial) + u" 1");
    ops.Put(list, 2, Text(prop, serial) + u" 3");
  }

  void FillValue(const TPropInfo& prop, TPersistent& object, int serial) {
    const WideString before = ValueText(prop, object);
    SetValue(prop, object, serial);
    if (ValueText(prop, object) == before) {
      FUnchanged.push_back(object.ClassName() + u"." + WideString(prop.Name));
    }
  }

  static WideString ValueText(const TPropInfo& prop, const TPersistent& object) {
    switch (prop.Kind) {
      case TPropKind::pkInt64:
        return IntToStr(prop.GetInt64(object));
      case TPropKind::pkFloat:
      case TPropKind::pkDateTime:
        return AsciiToWide(std::to_string(prop.GetFloat(object)));
      case TPropKind::pkString:
        return prop.GetStr(object);
      default:
        return IntToStr(prop.GetOrd(object));
    }
  }

  static void SetValue(const TPropInfo& prop, TPersistent& object, int serial) {
    switch (prop.Kind) {
      case TPropKind::pkBoolean:
        prop.SetOrd(object, prop.GetOrd(object) != 0 ? 0 : 1);
        break;
      case TPropKind::pkEnumeration: {
        // A setter may store another value for some (a citation's sort type does): the next
        // value is tried then.
        const int count = prop.Enum->Count();
        const int current = prop.GetOrd(object);
        for (int k = 0; k + 1 < count && prop.GetOrd(object) == current; ++k) {
          prop.SetOrd(object, (current + 1 + (serial + k) % (count - 1)) % count);
        }
        break;
      }
      case TPropKind::pkSet: {
        const int count = prop.Enum->Count() < 32 ? prop.Enum->Count() : 32;
        const uint32_t all = count == 32 ? ~uint32_t{0} : (uint32_t{1} << count) - 1;
        const uint32_t bits = static_cast<uint32_t>(prop.GetOrd(object));
        prop.SetOrd(object, static_cast<int32_t>(bits == all ? 1u : all & ~bits));
        break;
      }
      case TPropKind::pkChar:
        prop.SetOrd(object, prop.GetOrd(object) == 'Q' ? 'R' : 'Q');
        break;
      case TPropKind::pkInteger:
        prop.SetOrd(object, prop.GetOrd(object) + 6 + serial);
        break;
      case TPropKind::pkInt64:
        prop.SetInt64(object, prop.GetInt64(object) + 5000000000 + serial);
        break;
      case TPropKind::pkFloat:
        prop.SetFloat(object, prop.GetFloat(object) + 1.25 + serial);
        break;
      case TPropKind::pkDateTime:
        prop.SetFloat(object, 45357.5 + serial);
        break;
      case TPropKind::pkString:
        prop.SetStr(object, Text(prop, serial));
        break;
      case TPropKind::pkStringList:
      case TPropKind::pkClass:
        break;
    }
  }

  static WideString Text(const TPropInfo& prop, int serial) {
    return WideString(prop.Name) + u" of " + AsciiToWide(std::to_string(serial));
  }

  int FSerial = 0;
  std::vector<WideString> FUnchanged;

 public:
  // The properties (class.name) that kept their value: their setter refused the new one.
  const std::vector<WideString>& Unchanged() const noexcept { return FUnchanged; }
};

// What the property writer saves of an object, in the element form.
inline WideString SavedProperties(const TPersistent& object) {
  WideString xml;
  TNativeXMLWriter::SaveXML(object, xml, pfNodes);
  return xml;
}

struct TAssignCase {
  std::string ClassName;
  std::function<std::unique_ptr<TPersistent>()> Make;
  // What the class saves; the property writer's form unless the class has a form of its own.
  std::function<WideString(TPersistent&)> Save = [](TPersistent& o) { return SavedProperties(o); };
  // Values of the original that are no published properties.
  std::function<void(TPersistent&)> Prepare = [](TPersistent&) {};
};

template <class T>
std::function<std::unique_ptr<TPersistent>()> Maker() {
  return [] { return std::make_unique<T>(); };
}

inline void ExpectCopiesSaveAlike(const std::vector<TAssignCase>& cases) {
  for (const TAssignCase& c : cases) {
    SCOPED_TRACE(c.ClassName);
    std::unique_ptr<TPersistent> original = c.Make();
    const WideString fresh = c.Save(*original);
    c.Prepare(*original);
    TPublishedFiller filler;
    filler.Fill(*original);
    EXPECT_EQ(filler.Unchanged(), std::vector<WideString>{});
    const WideString filled = c.Save(*original);
    ASSERT_NE(filled, fresh) << "the filler set nothing";

    std::unique_ptr<TPersistent> copy = c.Make();
    copy->Assign(*original);
    EXPECT_EQ(c.Save(*copy), filled);
    // A copy into an object that was filled before replaces everything it had.
    std::unique_ptr<TPersistent> used = c.Make();
    TPublishedFiller().Fill(*used);
    TPublishedFiller().Fill(*used);
    used->Assign(*original);
    EXPECT_EQ(c.Save(*used), filled);
    // And a copy onto itself changes nothing.
    original->Assign(*original);
    EXPECT_EQ(c.Save(*original), filled) << "assigned to itself";
  }
}

// The classes whose property tables the sources below folder fill (QZ_PUBLISH with properties),
// tests left out.
inline std::set<std::string> ClassesPublishingProperties(const std::filesystem::path& folder) {
  static const std::regex publish(R"re(QZ_PUBLISH\(\s*(\w+)\s*,)re");
  std::set<std::string> classes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".cpp" || name.ends_with("_test.cpp")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator m(source.begin(), source.end(), publish), end; m != end; ++m) {
      classes.insert((*m)[1].str());
    }
  }
  return classes;
}

// Every class that the sources below folder publish properties of is in cases or in others.
inline void ExpectEveryPublishingClassIn(const std::filesystem::path& folder,
                                         const std::vector<TAssignCase>& cases,
                                         std::set<std::string> others) {
  for (const TAssignCase& c : cases) others.insert(c.ClassName);
  for (const std::string& name : ClassesPublishingProperties(folder)) {
    EXPECT_TRUE(others.contains(name)) << name << " publishes properties but is not checked";
  }
}

}  // namespace qz::test
