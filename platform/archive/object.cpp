/*
 * Keeps one process-wide table from serializable class names to their runtime-class records,
 * guarded by a mutex so it can be used from any thread. RegisterClass adds entries, and FindClass
 * answers exact-name lookups, returning null when a name is absent. The function-local static is
 * built on first use, whatever order static initializers run in.
 */
#include "zave/object.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace zave {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, const CRuntimeClass*, std::less<>> byName;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterClass(const CRuntimeClass& runtimeClass)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto [it, added] = registry.byName.emplace(std::string(runtimeClass.Name()), &runtimeClass);
    // Registering the same record again is a no-op; only a different record under a taken name
    // throws.
    if (!added && it->second != &runtimeClass) {
        throw std::logic_error("two serializable classes are named " + it->first);
    }
}

const CRuntimeClass* FindClass(std::string_view name)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.byName.find(name);
    return it == registry.byName.end() ? nullptr : it->second;
}

template <>
const CRuntimeClass& RuntimeClass<CObject>()
{
    static const CRuntimeClass runtimeClass("CObject", kNoSchema, nullptr, nullptr, typeid(CObject));
    return runtimeClass;
}

void CObject::Serialize(CArchive&) {}

}  // namespace zave
