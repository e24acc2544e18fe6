#pragma once
// Serializable objects: a run-time class per class (name, schema, base, factory), the registry
// that finds a class by the name stored in an archive, and the base that makes a class
// serializable.
//
// A class becomes serializable by deriving from Serial<Self, Base> (Base is CObject or another
// serializable class) and naming itself and its schema:
//
//     class CStoreZone : public zave::Serial<CStoreZone> {
//     public:
//         static constexpr std::string_view kClassName = "CStoreZone";
//         static constexpr WORD kSchema = 1;
//         void Serialize(zave::CArchive& ar) override;
//     };
//
//     class CTextItem : public zave::Serial<CTextItem, CRectItem> { ... };
//
// The class is registered under its name when the program starts (or at the latest when
// RuntimeClass<T>() is first called), and archives create it through its public default
// constructor; a class without one can be written but not read. Two different classes may not
// share a name. A class that lives in a static library and that nothing else in the program
// refers to may be left out by the linker: call RuntimeClass<T>() for it from code that is
// linked in.

#include "zave/wintypes.h"

#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace zave {

class CArchive;
class CObject;

// Schema of a class that has run-time information but cannot be archived (CObject itself).
constexpr WORD kNoSchema = 0xFFFF;

// Longest class name an archive may carry (the name buffer of the Windows framework is 64).
constexpr std::size_t kMaxClassNameLength = 63;

class CRuntimeClass {
public:
    using Factory = std::shared_ptr<CObject> (*)();

    CRuntimeClass(std::string_view name, WORD schema, const CRuntimeClass* base, Factory factory,
                  const std::type_info& type)
        : name_(name), schema_(schema), base_(base), factory_(factory), type_(&type)
    {
    }
    CRuntimeClass(const CRuntimeClass&) = delete;
    CRuntimeClass& operator=(const CRuntimeClass&) = delete;

    std::string_view Name() const { return name_; }
    WORD Schema() const { return schema_; }
    const CRuntimeClass* Base() const { return base_; }
    const std::type_info& Type() const { return *type_; }

    bool IsSerializable() const { return schema_ != kNoSchema; }
    bool CanCreate() const { return factory_ != nullptr; }
    // A new object of the class, or nullptr when the class cannot be created.
    std::shared_ptr<CObject> CreateObject() const { return factory_ ? factory_() : nullptr; }

    // True for the class itself and every class derived from `base`.
    bool IsDerivedFrom(const CRuntimeClass& base) const
    {
        for (const CRuntimeClass* c = this; c; c = c->base_) {
            if (c == &base) return true;
        }
        return false;
    }

private:
    std::string_view name_;
    WORD schema_;
    const CRuntimeClass* base_;
    Factory factory_;
    const std::type_info* type_;
};

// Adds a class to the registry. Registering the same class again does nothing; a different
// class under a name already taken throws std::logic_error.
void RegisterClass(const CRuntimeClass& runtimeClass);

// The registered class of that name (exact, case-sensitive), or nullptr.
const CRuntimeClass* FindClass(std::string_view name);

// The run-time class of T (CObject or a class declared through Serial). Registers it on first
// use.
template <class T>
const CRuntimeClass& RuntimeClass();

template <>
const CRuntimeClass& RuntimeClass<CObject>();

// The root of every archived class.
class CObject {
public:
    using SerialBase = void;

    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const { return &RuntimeClass<CObject>(); }

    // Writes or reads the object's own fields (ar.IsStoring() tells which). The base has none.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass& runtimeClass) const
    {
        return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
    }
    template <class T>
    bool IsKindOf() const
    {
        return IsKindOf(RuntimeClass<T>());
    }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Makes Derived a serializable class derived from Base; the constructors of Base are inherited.
template <class Derived, class Base = CObject>
class Serial : public Base {
    static_assert(std::is_base_of_v<CObject, Base>, "Serial's base must be CObject or derive from it");

public:
    using SerialBase = Base;
    using Base::Base;

    const CRuntimeClass* GetRuntimeClass() const override { return kRuntimeClass; }

private:
    // Initialised when the program starts, which registers the class before any archive is read.
    static inline const CRuntimeClass* const kRuntimeClass = &RuntimeClass<Derived>();
};

namespace detail {

template <class T>
std::shared_ptr<CObject> Create()
{
    return std::make_shared<T>();
}

template <class T>
constexpr CRuntimeClass::Factory FactoryOf()
{
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        return &Create<T>;
    } else {
        return nullptr;
    }
}

}  // namespace detail

template <class T>
const CRuntimeClass& RuntimeClass()
{
    static_assert(std::is_base_of_v<CObject, T>, "only classes derived from CObject have a run-time class");
    static_assert(!std::is_same_v<typename T::SerialBase, void>,
                  "the class must derive from zave::Serial<Self, Base>");
    static_assert(T::kClassName.size() > 0 && T::kClassName.size() <= kMaxClassNameLength,
                  "class names are 1 to 63 characters long");
    static_assert(T::kSchema != kNoSchema, "schema 0xFFFF is reserved");
    static const CRuntimeClass runtimeClass(T::kClassName, T::kSchema,
                                            &RuntimeClass<typename T::SerialBase>(),
                                            detail::FactoryOf<T>(), typeid(T));
    static const bool registered = (RegisterClass(runtimeClass), true);
    (void)registered;
    return runtimeClass;
}

}  // namespace zave
