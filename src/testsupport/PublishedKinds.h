// Persistable classes with every kind of published property: the published-property tests write
// with them, and the property-reader fuzz target reads its seeds (written by those tests) into
// the same classes, so that the seeds read through. Each including file gets its own copy.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/xml/NativeXMLPersistent.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/text/WideStrings.h"

namespace qz::test {
namespace {

QZ_ENUM(TDemoMode, mdA, mdB, mdC);

class TDemoItem : public TCollectionItem {
  QZ_PUBLISHED(TDemoItem, TCollectionItem);

 public:
  using TCollectionItem::TCollectionItem;
  WideString Title;
};
QZ_PUBLISH(TDemoItem, QZ_PROP(Title, Title));

class TDemoItems : public TCollectionOf<TDemoItem> {
  QZ_PUBLISHED(TDemoItems, TCollectionOf<TDemoItem>);
};
QZ_PUBLISH(TDemoItems);

QZ_ENUM(TKindFlag, kfOne, kfTwo, kfThree);

class TKindFont : public TPersistent {
  QZ_PUBLISHED(TKindFont, TPersistent);

 public:
  bool Bold = false;
  int32_t Size = 20;
};
QZ_PUBLISH(TKindFont, QZ_PROP(Bold, Bold, false), QZ_PROP(Size, Size, 20));

class TKinds : public TPersistent {
  QZ_PUBLISHED(TKinds, TPersistent);

 public:
  int32_t Plain = 0;    // declared without default
  int32_t Counted = 1;  // default 1
  bool Flag = false;    // declared without default
  bool On = true;       // default true
  uint16_t Hotkey = 0;
  TDemoMode Mode = mdA;   // default mdC
  TSet<TKindFlag> Flags;  // default [kfTwo]
  double Ratio = 0;
  TDateTime When = 0;
  int64_t Big = 0;
  WideString Text;
  WideString Hidden;  // stored only while On
  char Letter = 0;
  TWideStringList Lines;
  std::unique_ptr<TKindFont> Font = std::make_unique<TKindFont>();
  TDemoItems Items;

  bool IsHiddenStored() const { return On; }
};
QZ_PUBLISH(TKinds, QZ_PROP(Plain, Plain), QZ_PROP(Counted, Counted, 1), QZ_PROP(Flag, Flag),
           QZ_PROP(On, On, true), QZ_PROP(Hotkey, Hotkey, 0), QZ_PROP(Mode, Mode, mdC),
           QZ_PROP(Flags, Flags, TSet<TKindFlag>{kfTwo}), QZ_PROP(Ratio, Ratio),
           QZ_PROP(When, When, AsDateTime), QZ_PROP(Big, Big), QZ_PROP(Text, Text),
           QZ_PROP(Hidden, Hidden).StoredIf<&TKinds::IsHiddenStored>(), QZ_PROP(Letter, Letter, 0),
           QZ_PROP(Lines, Lines), QZ_PROP(Font, Font), QZ_PROP(Items, Items));

}  // namespace
}  // namespace qz::test
