// Published properties: the type information that settings, styles and themes are persisted
// through. C++ has none of its own, so each persistable class publishes a static, ordered table
// of property descriptors (its base class's first), and the XML persistence walks those tables.
//
// A persistable class:
//
//   // header
//   QZ_ENUM(TDemoMode, mdA, mdB);                 // an enumeration with its value names
//   class TDemo : public TPersistent {
//     QZ_PUBLISHED(TDemo, TPersistent);
//    public:
//     ...
//    private:
//     int32_t FSize = 0;
//     TDemoMode FMode = mdA;
//     std::unique_ptr<TDemoItems> FItems;
//     bool IsModeStored() const;
//   };
//
//   // source: one line per property, in the order they are persisted
//   QZ_PUBLISH(TDemo,
//              QZ_PROP(Size, FSize, 0),                 // field, declared default 0
//              QZ_PROP_RW(Mode, FMode, SetMode, mdA)    // read a field, write through a setter
//                  .StoredIf<&TDemo::IsModeStored>(),
//              QZ_PROP(Items, FItems));                 // nested collection
//
// Kinds follow from the C++ type of the field or getter: bool, char (single-byte character),
// integers of up to 32 bits, 64-bit integers, enumerations declared with QZ_ENUM or
// QZ_ENUM_NAMES, TSet<E>, float and double (a date-time when tagged AsDateTime), WideString,
// string lists, and objects derived from TPersistent (held by value, unique_ptr or pointer).
// Only ordinal properties take a declared default; one declared without it has the marker
// kNoDefault, so it is always written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "foundation/text/WideStrings.h"

namespace qz {

// A value that names no property element or enumeration value ("Invalid property element: %s").
QZ_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

class TPersistent;
class TCollection;
class TCollectionItem;

// ---------------------------------------------------------------------------------------------
// Enumerations and sets
// ---------------------------------------------------------------------------------------------

// The value names of an enumeration type, ordinal 0 first.
struct TEnumInfo {
  WideStringView TypeName;
  std::span<const WideStringView> Names;

  int Count() const noexcept { return static_cast<int>(Names.size()); }
  // The name of an ordinal; empty when it lies outside the type.
  WideStringView Name(int ordinal) const noexcept;
  // The ordinal of a name, letters a to z compared without case; -1 when no value has it.
  int Ordinal(WideStringView name) const noexcept;
};

namespace detail {

constexpr std::size_t CountEnumNames(std::u16string_view list) {
  std::size_t n = 1;
  for (char16_t c : list) n += (c == u',') ? 1 : 0;
  return n;
}

// Splits the stringised enumerator list "a, b, c" into its names.
template <std::size_t N>
constexpr std::array<WideStringView, N> SplitEnumNames(std::u16string_view list) {
  std::array<WideStringView, N> names{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < N; ++i) {
    std::size_t end = list.find(u',', start);
    if (end == std::u16string_view::npos) end = list.size();
    std::size_t b = start;
    std::size_t e = end;
    while (b < e && (list[b] == u' ' || list[b] == u'\t' || list[b] == u'\n')) ++b;
    while (e > b && (list[e - 1] == u' ' || list[e - 1] == u'\t' || list[e - 1] == u'\n')) --e;
    names[i] = list.substr(b, e - b);
    start = end + 1;
  }
  return names;
}

constexpr bool PlainEnumNames(std::span<const WideStringView> names) {
  for (WideStringView n : names) {
    if (n.empty() || n.find(u'=') != WideStringView::npos) return false;
  }
  return true;
}

}  // namespace detail

// Attaches value names to an existing enumeration (in the enumeration's namespace). The names
// must be its enumerators in order, from ordinal 0, without explicit values.
#define QZ_ENUM_NAMES(Name, ...)                                                     \
  inline constexpr auto QZEnumNames_##Name =                                         \
      ::qz::detail::SplitEnumNames<::qz::detail::CountEnumNames(u"" #__VA_ARGS__)>(  \
          u"" #__VA_ARGS__);                                                         \
  static_assert(::qz::detail::PlainEnumNames(QZEnumNames_##Name),                    \
                "enumerators of a published enumeration take no explicit values");   \
  inline constexpr ::qz::TEnumInfo QZEnumInfo_##Name{u"" #Name, QZEnumNames_##Name}; \
  [[maybe_unused]] constexpr const ::qz::TEnumInfo& QZGetEnumInfo(Name) {            \
    return QZEnumInfo_##Name;                                                        \
  }

// Attaches value names kept elsewhere (a span of WideStringView in ordinal order) to an existing
// enumeration, in the enumeration's namespace.
#define QZ_ENUM_INFO(Name, NamesSpan)                                                    \
  [[maybe_unused]] inline const ::qz::TEnumInfo& QZGetEnumInfo(Name) {                   \
    static const ::qz::TEnumInfo info{u"" #Name,                                         \
                                      std::span<const ::qz::WideStringView>(NamesSpan)}; \
    return info;                                                                         \
  }                                                                                      \
  static_assert(true)

// Declares an enumeration of one byte together with its value names.
#define QZ_ENUM(Name, ...)             \
  enum Name : uint8_t { __VA_ARGS__ }; \
  QZ_ENUM_NAMES(Name, __VA_ARGS__)

// True for an enumeration that has value names (found next to it by argument-dependent lookup).
template <class E>
concept PublishedEnum = std::is_enum_v<E> && requires(E e) {
  { QZGetEnumInfo(e) } -> std::same_as<const TEnumInfo&>;
};

template <PublishedEnum E>
const TEnumInfo& EnumInfoOf() {
  return QZGetEnumInfo(E{});
}

// A set of up to 32 elements of an enumeration: bit i stands for the value of ordinal i.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> elements) {
    for (E e : elements) Include(e);
  }
  static constexpr TSet FromBits(uint32_t bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }

  constexpr uint32_t Bits() const noexcept { return FBits; }
  constexpr bool Contains(E e) const noexcept { return (FBits & Bit(e)) != 0; }
  constexpr void Include(E e) noexcept { FBits |= Bit(e); }
  constexpr void Exclude(E e) noexcept { FBits &= ~Bit(e); }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  friend constexpr bool operator==(TSet a, TSet b) noexcept { return a.FBits == b.FBits; }

 private:
  static constexpr uint32_t Bit(E e) noexcept {
    auto ordinal = static_cast<uint32_t>(e);
    return ordinal < 32 ? (uint32_t{1} << ordinal) : 0;
  }
  uint32_t FBits = 0;
};

// Raises EPropertyConvertError "Invalid property element: %s" (translated) for a value that names
// no element.
[[noreturn]] void RaiseInvalidPropertyElement(WideStringView element);

// The text form of a set, as stored: "[" names joined by "," "]".
WideString SetToString(const TEnumInfo& info, uint32_t bits);
// Reads the text form of a set; brackets and blanks are optional. An unknown element raises
// EPropertyConvertError "Invalid property element: %s".
uint32_t StringToSet(const TEnumInfo& info, WideStringView text);

// ---------------------------------------------------------------------------------------------
// String lists
// ---------------------------------------------------------------------------------------------

// What the persistence needs of a string list, whatever its class.
struct TStringListOps {
  int (*Count)(const void* list);
  WideString (*Get)(const void* list, int index);
  void (*Clear)(void* list);
  // Appends count empty lines.
  void (*AddEmpty)(void* list, int count);
  void (*Put)(void* list, int index, WideString value);
};

// Specialised for each string-list class that may be published.
template <class L, class = void>
struct TStringListTraits;

template <>
struct TStringListTraits<std::vector<WideString>> {
  static const TStringListOps Ops;
};

// TWideStringList and every list derived from it.
struct TWideStringListOps {
  static const TStringListOps Ops;
};
template <class L>
struct TStringListTraits<L, std::enable_if_t<std::is_base_of_v<TWideStringList, L>>>
    : TWideStringListOps {};

template <class L>
concept PublishedStringList = requires {
  TStringListTraits<L>::Ops;
};

// ---------------------------------------------------------------------------------------------
// Property descriptors
// ---------------------------------------------------------------------------------------------

enum class TPropKind : uint8_t {
  pkInteger,  // integer of up to 32 bits
  pkChar,     // single-byte character
  pkBoolean,
  pkEnumeration,
  pkSet,
  pkFloat,
  pkDateTime,  // days since 1899-12-30 as a double
  pkInt64,
  pkString,
  pkStringList,
  pkClass,  // a nested persistable object (a collection among them)
};

// The declared default of an ordinal property declared without one.
inline constexpr int32_t kNoDefault = INT32_MIN;

// Tag for a floating-point property that holds a date-time.
struct TDateTimeTag {};
inline constexpr TDateTimeTag AsDateTime{};

struct TPropInfo {
  WideStringView Name;
  TPropKind Kind = TPropKind::pkInteger;
  // Enumeration and set: the value names.
  const TEnumInfo* Enum = nullptr;
  int32_t Default = kNoDefault;
  // A fixed stored flag and, when set, the stored test of the object.
  bool StoredFlag = true;
  bool (*StoredFn)(const TPersistent&) = nullptr;
  // Whether the property can be written; one that cannot is never persisted.
  bool Writable = false;

  int32_t (*GetOrd)(const TPersistent&) = nullptr;
  void (*SetOrd)(TPersistent&, int32_t) = nullptr;
  int64_t (*GetInt64)(const TPersistent&) = nullptr;
  void (*SetInt64)(TPersistent&, int64_t) = nullptr;
  double (*GetFloat)(const TPersistent&) = nullptr;
  void (*SetFloat)(TPersistent&, double) = nullptr;
  WideString (*GetStr)(const TPersistent&) = nullptr;
  void (*SetStr)(TPersistent&, WideString) = nullptr;
  // pkClass: the nested object, or nullptr.
  TPersistent* (*GetObject)(const TPersistent&) = nullptr;
  // pkStringList: the list, or nullptr, and how to use it.
  void* (*GetList)(const TPersistent&) = nullptr;
  const TStringListOps* ListOps = nullptr;

  bool HasDefault() const noexcept { return Default != kNoDefault; }
  bool IsReadWrite() const noexcept { return Writable; }
  bool IsOrdinal() const noexcept {
    return Kind == TPropKind::pkInteger || Kind == TPropKind::pkChar ||
           Kind == TPropKind::pkBoolean || Kind == TPropKind::pkEnumeration ||
           Kind == TPropKind::pkSet;
  }
  // The stored test, made at the moment of the call.
  bool IsStored(const TPersistent& instance) const {
    return StoredFn ? StoredFn(instance) : StoredFlag;
  }

  // Builders for the declaration line.
  template <auto Fn>
  constexpr TPropInfo StoredIf() const;
  constexpr TPropInfo NotStored() const {
    TPropInfo p = *this;
    p.StoredFlag = false;
    p.StoredFn = nullptr;
    return p;
  }
};

// The published properties of one class: its base's first, then its own in declaration order.
// A property that the class publishes again under a base's name keeps the base's place.
class TClassInfo {
 public:
  TClassInfo(WideStringView className, const TClassInfo* parent,
             std::initializer_list<TPropInfo> own);

  WideStringView ClassName() const noexcept { return FClassName; }
  const TClassInfo* Parent() const noexcept { return FParent; }
  std::span<const TPropInfo> Properties() const noexcept { return FProps; }
  bool HasProperties() const noexcept { return !FProps.empty(); }
  // The property of that name (exact), or nullptr.
  const TPropInfo* Find(WideStringView name) const noexcept;
  bool InheritsFrom(const TClassInfo& other) const noexcept;

 private:
  WideStringView FClassName;
  const TClassInfo* FParent;
  std::vector<TPropInfo> FProps;
};

// Put first in the body of a persistable class; leaves the class in its private section.
#define QZ_PUBLISHED(Class, ...)                                                   \
 public:                                                                           \
  using TPublishedBase = __VA_ARGS__;                                              \
  static const ::qz::TClassInfo& StaticClassInfo();                                \
  const ::qz::TClassInfo& ClassInfo() const override { return StaticClassInfo(); } \
                                                                                   \
 private:                                                                          \
  static_assert(true)

// Defines the property table of a class (unqualified class name, in its namespace).
#define QZ_PUBLISH(Class, ...)                                                                \
  const ::qz::TClassInfo& Class::StaticClassInfo() {                                          \
    using Self [[maybe_unused]] = Class;                                                      \
    static const ::qz::TClassInfo info(u"" #Class, &Class::TPublishedBase::StaticClassInfo(), \
                                       {__VA_ARGS__});                                        \
    return info;                                                                              \
  }                                                                                           \
  static_assert(true)

// One property: QZ_PROP(Name, Field[, Default]) reads and writes a field;
// QZ_PROP_RW(Name, Reader, Writer[, Default]) with a field or getter and a field or setter;
// QZ_PROP_R(Name, Getter) is read-only (published for reading, never persisted).
#define QZ_PROP(Name, Field, ...) \
  ::qz::Published<&Self::Field>(u"" #Name __VA_OPT__(, ) __VA_ARGS__)
#define QZ_PROP_RW(Name, Reader, Writer, ...) \
  ::qz::Published<&Self::Reader, &Self::Writer>(u"" #Name __VA_OPT__(, ) __VA_ARGS__)
#define QZ_PROP_R(Name, Getter) ::qz::Published<&Self::Getter>(u"" #Name)

// ---------------------------------------------------------------------------------------------
// The persistent base, collections
// ---------------------------------------------------------------------------------------------

// Base of every object persisted through its published properties; offers Assign.
class TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  WideString ClassName() const { return WideString(ClassInfo().ClassName()); }

  // Copies source into this object. The base asks the source (AssignTo), which raises
  // EConvertError "Cannot assign a %s to a %s".
  virtual void Assign(const TPersistent& source);

 protected:
  virtual void AssignTo(TPersistent& dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

// An item of a collection; knows its collection once added.
class TCollectionItem : public TPersistent {
  QZ_PUBLISHED(TCollectionItem, TPersistent);

 public:
  explicit TCollectionItem(TCollection* collection = nullptr) : FCollection(collection) {}

  TCollection* Collection() const noexcept { return FCollection; }
  // Position in the collection; -1 when not in one.
  int Index() const noexcept;
  // Moves the item to another position of its collection.
  void SetIndex(int index);

 private:
  friend class TCollection;
  TCollection* FCollection;
};

// An ordered collection that owns its items. A position outside it raises EListError
// "List index out of bounds (%d)".
class TCollection : public TPersistent {
  QZ_PUBLISHED(TCollection, TPersistent);

 public:
  TCollection() = default;

  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TCollectionItem& GetItem(int index) const;
  TCollectionItem& AddItem();
  TCollectionItem& InsertItem(int index);
  void Delete(int index);
  void Clear();
  void Move(int curIndex, int newIndex);
  int IndexOf(const TCollectionItem* item) const noexcept;
  // Puts the collection in a new order at once: each entry of Layout is the position of an item
  // as it stands now, or -1 for a new item made as Insert makes it. A position is named at most
  // once; the items not named are freed. Answers the new items in their order. Takes one pass
  // over the list, where a Delete or Insert per item would move the rest of it each time. A
  // position outside the collection raises EListError and changes nothing.
  std::vector<TCollectionItem*> Rearrange(const std::vector<int>& layout);

  // A collection source: this collection becomes copies of its items (each by Assign).
  void Assign(const TPersistent& source) override;

  // Makes an item of the collection's item class that is not yet in the collection. Besides
  // Add and Insert, the XML reader makes such scratch items to check elements before it changes
  // anything, and drops them again.
  virtual std::unique_ptr<TCollectionItem> NewItem() = 0;

 protected:
  // Called after an item was added or inserted.
  virtual void Added(TCollectionItem& item) {}

 private:
  void CheckIndex(int index) const;
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// A collection of items of one class. TItem may take the collection in its constructor.
template <class TItem, class TBase = TCollection>
class TCollectionOf : public TBase {
 public:
  using TBase::TBase;

  TItem& Add() { return static_cast<TItem&>(this->AddItem()); }
  TItem& Insert(int index) { return static_cast<TItem&>(this->InsertItem(index)); }
  TItem& Items(int index) const { return static_cast<TItem&>(this->GetItem(index)); }

  std::unique_ptr<TCollectionItem> NewItem() override {
    if constexpr (std::is_constructible_v<TItem, TCollection*>) {
      return std::make_unique<TItem>(static_cast<TCollection*>(this));
    } else {
      return std::make_unique<TItem>();
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Building descriptors
// ---------------------------------------------------------------------------------------------

namespace detail {

// The parts of a const getter or a one-argument setter, noexcept or not. The noexcept forms are
// types of their own; matching them here, on the type, keeps the accessors below to one form
// each (GCC 12 finds a pair of specialisations on the member pointer itself ambiguous).
template <class P>
struct GetterTraits;
template <class C, class R>
struct GetterTraits<R (C::*)() const> {
  using Class = C;
  using Result = R;
};
template <class C, class R>
struct GetterTraits<R (C::*)() const noexcept> : GetterTraits<R (C::*)() const> {};

template <class P>
struct SetterTraits;
template <class C, class A>
struct SetterTraits<void (C::*)(A)> {
  using Class = C;
  using Arg = std::remove_cvref_t<A>;
};
template <class C, class A>
struct SetterTraits<void (C::*)(A) noexcept> : SetterTraits<void (C::*)(A)> {};

// A field pointer or a const getter.
template <auto G>
struct Accessor {
  using Class = typename GetterTraits<decltype(G)>::Class;
  using Value = std::remove_cvref_t<typename GetterTraits<decltype(G)>::Result>;
  static constexpr bool IsField = false;
  static decltype(auto) Get(const Class& o) { return (o.*G)(); }
};

template <class C, class V, V C::*M>
requires(!std::is_function_v<V>) struct Accessor<M> {
  using Class = C;
  using Value = V;
  static constexpr bool IsField = true;
  static const V& Get(const C& o) { return o.*M; }
};

// A field pointer or a setter.
template <auto S>
struct Writer {
  using Class = typename SetterTraits<decltype(S)>::Class;
  template <class T>
  static void Set(Class& o, T&& v) {
    (o.*S)(static_cast<typename SetterTraits<decltype(S)>::Arg>(std::forward<T>(v)));
  }
};

template <class C, class V, V C::*M>
requires(!std::is_function_v<V>) struct Writer<M> {
  using Class = C;
  template <class T>
  static void Set(C& o, T&& v) {
    o.*M = static_cast<V>(std::forward<T>(v));
  }
};

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
  using Element = E;
};

template <class T>
struct Pointee {
  using Type = void;
};
template <class T>
struct Pointee<std::unique_ptr<T>> {
  using Type = T;
};
template <class T>
struct Pointee<std::shared_ptr<T>> {
  using Type = T;
};
template <class T>
struct Pointee<T*> {
  using Type = T;
};

// The object a value names: the value itself, or what a pointer points to.
template <class V>
auto* ObjectOf(const V& v) {
  if constexpr (std::is_pointer_v<V>) {
    return v;
  } else if constexpr (!std::is_void_v<typename Pointee<V>::Type>) {
    return v.get();
  } else {
    return const_cast<V*>(&v);
  }
}

template <class V>
using ObjectType =
    std::conditional_t<std::is_void_v<typename Pointee<V>::Type>, V, typename Pointee<V>::Type>;

template <class V>
constexpr TPropKind KindOf() {
  using O = ObjectType<V>;
  if constexpr (std::is_same_v<V, bool>) {
    return TPropKind::pkBoolean;
  } else if constexpr (std::is_same_v<V, char>) {
    return TPropKind::pkChar;
  } else if constexpr (std::is_integral_v<V> && sizeof(V) <= 4 && !std::is_same_v<V, char16_t> &&
                       !std::is_same_v<V, char32_t> && !std::is_same_v<V, wchar_t>) {
    return TPropKind::pkInteger;
  } else if constexpr (std::is_integral_v<V> && sizeof(V) == 8) {
    return TPropKind::pkInt64;
  } else if constexpr (PublishedEnum<V>) {
    return TPropKind::pkEnumeration;
  } else if constexpr (IsSet<V>::value) {
    return TPropKind::pkSet;
  } else if constexpr (std::is_floating_point_v<V>) {
    return TPropKind::pkFloat;
  } else if constexpr (std::is_same_v<V, WideString>) {
    return TPropKind::pkString;
  } else if constexpr (PublishedStringList<O>) {
    return TPropKind::pkStringList;
  } else if constexpr (std::is_base_of_v<TPersistent, O>) {
    return TPropKind::pkClass;
  } else {
    static_assert(sizeof(V) == 0, "this type cannot be a published property");
  }
}

template <class E>
constexpr const TEnumInfo* EnumOf() {
  if constexpr (PublishedEnum<E>) {
    return &QZGetEnumInfo(E{});
  } else if constexpr (IsSet<E>::value) {
    return &QZGetEnumInfo(typename IsSet<E>::Element{});
  } else {
    return nullptr;
  }
}

template <class V>
constexpr int32_t OrdinalOf(const V& v) {
  if constexpr (IsSet<V>::value) {
    return static_cast<int32_t>(v.Bits());
  } else if constexpr (std::is_same_v<V, char>) {
    return static_cast<int32_t>(static_cast<unsigned char>(v));
  } else {
    return static_cast<int32_t>(v);
  }
}

// An ordinal written back from its 32-bit form; enumerations and booleans keep the low byte,
// as the marker of a missing default turns them into their first value or false.
template <class V>
V OrdinalTo(int32_t v) {
  if constexpr (IsSet<V>::value) {
    return V::FromBits(static_cast<uint32_t>(v));
  } else if constexpr (std::is_same_v<V, bool>) {
    return static_cast<uint8_t>(v) != 0;
  } else if constexpr (std::is_enum_v<V>) {
    const int count = QZGetEnumInfo(V{}).Count();
    return static_cast<V>(count <= 256 ? static_cast<uint8_t>(v) : static_cast<uint16_t>(v));
  } else {
    return static_cast<V>(v);
  }
}

template <auto R>
const typename Accessor<R>::Class& AsClass(const TPersistent& o) {
  return static_cast<const typename Accessor<R>::Class&>(o);
}

template <auto W>
typename Writer<W>::Class& AsWritable(TPersistent& o) {
  return static_cast<typename Writer<W>::Class&>(o);
}

template <auto R, auto W>
struct PropFunctions {
  using A = Accessor<R>;
  using V = typename A::Value;
  static constexpr bool HasWriter = !std::is_same_v<decltype(W), std::nullptr_t>;

  static void Write(TPersistent& o, auto&& value) {
    if constexpr (HasWriter) {
      Writer<W>::Set(AsWritable<W>(o), std::forward<decltype(value)>(value));
    } else {
      Writer<R>::Set(AsWritable<R>(o), std::forward<decltype(value)>(value));
    }
  }

  static int32_t GetOrd(const TPersistent& o) { return OrdinalOf<V>(A::Get(AsClass<R>(o))); }
  static void SetOrd(TPersistent& o, int32_t v) { Write(o, OrdinalTo<V>(v)); }
  static int64_t GetInt64(const TPersistent& o) {
    return static_cast<int64_t>(A::Get(AsClass<R>(o)));
  }
  static void SetInt64(TPersistent& o, int64_t v) { Write(o, static_cast<V>(v)); }
  static double GetFloat(const TPersistent& o) {
    return static_cast<double>(A::Get(AsClass<R>(o)));
  }
  static void SetFloat(TPersistent& o, double v) { Write(o, static_cast<V>(v)); }
  static WideString GetStr(const TPersistent& o) { return WideString(A::Get(AsClass<R>(o))); }
  static void SetStr(TPersistent& o, WideString v) { Write(o, std::move(v)); }
  static TPersistent* GetObject(const TPersistent& o) {
    decltype(auto) v = A::Get(AsClass<R>(o));
    return ObjectOf(v);
  }
  static void* GetList(const TPersistent& o) {
    decltype(auto) v = A::Get(AsClass<R>(o));
    return ObjectOf(v);
  }
};

template <auto Fn>
bool CallStored(const TPersistent& o) {
  using C = typename Accessor<Fn>::Class;
  return (static_cast<const C&>(o).*Fn)();
}

}  // namespace detail

template <auto Fn>
constexpr TPropInfo TPropInfo::StoredIf() const {
  TPropInfo p = *this;
  p.StoredFn = &detail::CallStored<Fn>;
  return p;
}

// The descriptor of one published property. Read is a field pointer or a const getter; Write is
// a field pointer or a setter, or nullptr (a field is then written directly, a getter alone is
// read-only).
template <auto Read, auto Write = nullptr>
constexpr TPropInfo Published(WideStringView name) {
  using F = detail::PropFunctions<Read, Write>;
  using V = typename F::V;
  constexpr TPropKind kind = detail::KindOf<V>();
  TPropInfo p;
  p.Name = name;
  p.Kind = kind;
  p.Enum = detail::EnumOf<V>();
  constexpr bool writable = F::HasWriter || detail::Accessor<Read>::IsField;
  p.Writable = writable;
  if constexpr (kind == TPropKind::pkInteger || kind == TPropKind::pkChar ||
                kind == TPropKind::pkBoolean || kind == TPropKind::pkEnumeration ||
                kind == TPropKind::pkSet) {
    p.GetOrd = &F::GetOrd;
    if constexpr (writable) p.SetOrd = &F::SetOrd;
  } else if constexpr (kind == TPropKind::pkInt64) {
    p.GetInt64 = &F::GetInt64;
    if constexpr (writable) p.SetInt64 = &F::SetInt64;
  } else if constexpr (kind == TPropKind::pkFloat) {
    p.GetFloat = &F::GetFloat;
    if constexpr (writable) p.SetFloat = &F::SetFloat;
  } else if constexpr (kind == TPropKind::pkString) {
    p.GetStr = &F::GetStr;
    if constexpr (writable) p.SetStr = &F::SetStr;
  } else if constexpr (kind == TPropKind::pkStringList) {
    p.GetList = &F::GetList;
    p.ListOps = &TStringListTraits<detail::ObjectType<V>>::Ops;
  } else {
    p.GetObject = &F::GetObject;
  }
  return p;
}

// An ordinal property with its declared default.
template <auto Read, auto Write = nullptr, class D>
requires(!std::is_same_v<D, TDateTimeTag>) constexpr TPropInfo
    Published(WideStringView name, D declaredDefault) {
  TPropInfo p = Published<Read, Write>(name);
  using V = typename detail::PropFunctions<Read, Write>::V;
  static_assert(detail::KindOf<V>() == TPropKind::pkInteger ||
                    detail::KindOf<V>() == TPropKind::pkChar ||
                    detail::KindOf<V>() == TPropKind::pkBoolean ||
                    detail::KindOf<V>() == TPropKind::pkEnumeration ||
                    detail::KindOf<V>() == TPropKind::pkSet,
                "only ordinal properties have a declared default");
  p.Default = detail::OrdinalOf<V>(static_cast<V>(declaredDefault));
  return p;
}

// A floating-point property that holds a date-time.
template <auto Read, auto Write = nullptr>
constexpr TPropInfo Published(WideStringView name, TDateTimeTag) {
  TPropInfo p = Published<Read, Write>(name);
  using V = typename detail::PropFunctions<Read, Write>::V;
  static_assert(std::is_floating_point_v<V>, "a date-time property holds a double");
  p.Kind = TPropKind::pkDateTime;
  return p;
}

}  // namespace qz
