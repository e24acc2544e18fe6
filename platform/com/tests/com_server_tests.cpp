/*
 * Checks an in-process server end to end: its registry keys, creation through the class factory,
 * reference counts and unloading, slot order seen from C, dispatch by ID, and the result codes and
 * messages of each failure. The tests use the Counter class, which the ComServerTest fixture
 * provides already registered, since the first test expects its keys to exist at the start.
 * Helpers read keys under HKEY_CLASSES_ROOT directly, and ReplacementsDuring watches the settings
 * folder to count whole-file rewrites.
 */
#include "com_test_support.h"

#include "zave/com/server.h"
#include "zave/paths.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using zave::com::ComPtr;
using zave::com::GuidToString;

namespace {

// The braced form that RegisterInprocClass uses under "CLSID\\".
const std::string kClassKey = "CLSID\\" + GuidToString(CLSID_Counter);

// The two angle-bracket strings tell a missing key apart from a key that has no default value,
// which the Programmable check relies on.
std::string DefaultValue(const std::string& key)
{
    CRegKey handle;
    if (handle.Open(HKEY_CLASSES_ROOT, key.c_str(), KEY_READ) != ERROR_SUCCESS)
        return "<no key>";
    std::string value;
    if (handle.QueryStringValue(nullptr, value) != ERROR_SUCCESS)
        return "<no value>";
    return value;
}

bool KeyExists(const std::string& key)
{
    CRegKey handle;
    return handle.Open(HKEY_CLASSES_ROOT, key.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// Writes only the InprocServer32 default value, which is all CoGetClassObject reads to find a
// library.
void RegisterClassAt(REFCLSID clsid, const char* library)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, ("CLSID\\" + GuidToString(clsid) + "\\InprocServer32").c_str()),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(nullptr, library), ERROR_SUCCESS);
}

// The function table of a dual interface with two methods, as a client written in C sees it.
extern "C" {
// Slots follow IUnknown's three, then IDispatch's four, then the interface's own two, each taking
// the object as an explicit first argument.
struct CounterVtbl {
    HRESULT (*QueryInterface)(void* self, const IID* riid, void** ppv);
    ULONG (*AddRef)(void* self);
    ULONG (*Release)(void* self);
    HRESULT (*GetTypeInfoCount)(void* self, UINT* count);
    HRESULT (*GetTypeInfo)(void* self, UINT index, LCID lcid, void** info);
    HRESULT (*GetIDsOfNames)(void* self, const IID* riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
    HRESULT (*Invoke)(void* self, DISPID id, const IID* riid, LCID lcid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argError);
    HRESULT (*Add)(void* self, LONG amount);
    HRESULT (*GetTotal)(void* self, LONG* total);
};
// A C view of an interface pointer: the object's first word points at its function table.
struct CounterObject {
    const CounterVtbl* vtbl;
};
}

// The times `name` in `folder` is replaced while `action` runs: each replacement renames a
// temporary file of a name of its own ("<name>.tmp-...") onto it.
int ReplacementsDuring(const fs::path& folder, const std::string& name, const std::function<void()>& action)
{
    // Non-blocking, so the loop below stops once it has read the events already queued instead of
    // waiting for more.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A failed setup answers -1, which no expected count matches.
    if (fd < 0 || inotify_add_watch(fd, folder.c_str(), IN_MOVED_FROM) < 0)
        return -1;
    action();
    int count = 0;
    alignas(inotify_event) char buffer[8192];
    // Each watched rename-away gives one IN_MOVED_FROM event, read after the action has finished.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Matches only names that begin with "<name>.tmp-", so other files moved in the folder
            // are not counted.
            count += event->len > 0 && std::string(event->name).rfind(name + ".tmp-", 0) == 0;
            // Each record is the fixed header followed by `len` bytes of name and padding.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(fd);
    return count;
}

}  // namespace

TEST_F(ComServerTest, RegistrationWritesTheClassKeysAndRemovesThemAgain)
{
    const std::string clsid = GuidToString(CLSID_Counter);
    // The ProgID and the version-independent ProgID both carry the description as default value.
    EXPECT_EQ(DefaultValue("Counter.Counter.1"), "Counter Class");
    EXPECT_EQ(DefaultValue("Counter.Counter.1\\CLSID"), clsid);
    EXPECT_EQ(DefaultValue("Counter.Counter"), "Counter Class");
    EXPECT_EQ(DefaultValue("Counter.Counter\\CurVer"), "Counter.Counter.1");
    EXPECT_EQ(DefaultValue(kClassKey), "Counter Class");
    EXPECT_EQ(DefaultValue(kClassKey + "\\ProgID"), "Counter.Counter.1");
    EXPECT_EQ(DefaultValue(kClassKey + "\\VersionIndependentProgID"), "Counter.Counter");
    EXPECT_EQ(DefaultValue(kClassKey + "\\Programmable"), "<no value>");
    // The registered library is the canonical path of the server, whatever form ZAVE_TEST_SERVER
    // has.
    EXPECT_EQ(fs::path(DefaultValue(kClassKey + "\\InprocServer32")), fs::canonical(ZAVE_TEST_SERVER));
    const std::string typeLib = "TypeLib\\" + GuidToString(LIBID_CounterLib) + "\\1.0";
    EXPECT_EQ(DefaultValue(typeLib), "Counter 1.0 Type Library");
    // Locale 0x409 is written as the hex subkey "409" with a "linux" subkey under it.
    EXPECT_EQ(fs::path(DefaultValue(typeLib + "\\409\\linux")), fs::canonical(ZAVE_TEST_SERVER));

    // Registering again replaces the class key whole.
    CRegKey stale;
    // A stray subkey that a fresh registration has to remove.
    ASSERT_EQ(stale.Create(HKEY_CLASSES_ROOT, (kClassKey + "\\Stale").c_str()), ERROR_SUCCESS);
    // Its twenty-odd values go to the settings file in one write.
    EXPECT_EQ(ReplacementsDuring(zave::paths::DataRoot() / "registry", "HKEY_CLASSES_ROOT.reg",
                                 [] { ASSERT_EQ(zave::com::RegisterServerLibrary(ZAVE_TEST_SERVER), S_OK); }),
              1);
    // Gone because the whole class key is deleted before it is written again.
    EXPECT_FALSE(KeyExists(kClassKey + "\\Stale"));
    EXPECT_TRUE(KeyExists(kClassKey + "\\Programmable"));

    ASSERT_EQ(zave::com::UnregisterServerLibrary(ZAVE_TEST_SERVER), S_OK);
    for (const std::string& key : {std::string("Counter.Counter.1"), std::string("Counter.Counter"), kClassKey})
        EXPECT_FALSE(KeyExists(key)) << key;
    // Only the class's own subtree is removed; the parent CLSID key stays.
    EXPECT_TRUE(KeyExists("CLSID"));
    // The type library key is expected to outlive unregistration of the classes.
    EXPECT_TRUE(KeyExists(typeLib));
    // A second unregistration finds nothing but still reports S_OK.
    EXPECT_EQ(zave::com::UnregisterServerLibrary(ZAVE_TEST_SERVER), S_OK);  // nothing left to remove
    ComPtr<IUnknown> object;
    // With the class key gone the lookup reports an unregistered class.
    EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ComServerTest, ARelativeLibraryPathIsRegisteredInFull)
{
    ASSERT_EQ(zave::com::UnregisterServerLibrary(ZAVE_TEST_SERVER), S_OK);
    const fs::path relative = fs::relative(ZAVE_TEST_SERVER);
    ASSERT_TRUE(relative.is_relative());
    // CallRegistration makes the path absolute before loading, and the stored value is expected to
    // be the canonical full path.
    ASSERT_EQ(zave::com::RegisterServerLibrary(relative), S_OK);
    EXPECT_EQ(fs::path(DefaultValue(kClassKey + "\\InprocServer32")), fs::canonical(ZAVE_TEST_SERVER));
}

TEST_F(ComServerTest, CreatedObjectAnswersItsInterfaces)
{
    ComPtr<IUnknown> object;
    ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()), S_OK);
    ComPtr<ICounter> counter;
    ASSERT_EQ(object.As(counter), S_OK);
    EXPECT_EQ(counter->Add(2), S_OK);
    EXPECT_EQ(counter->Add(40), S_OK);
    LONG total = 0;
    EXPECT_EQ(counter->GetTotal(&total), S_OK);
    // 2 + 40 = 42 on one object's running total.
    EXPECT_EQ(total, 42);

    // The dual interface is the object's IDispatch; IUnknown is the same pointer from any
    // interface, which is how clients compare objects.
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(object.As(dispatch), S_OK);
    // The same pointer serves as ICounter and IDispatch.
    EXPECT_EQ(static_cast<void*>(dispatch.Get()), static_cast<void*>(counter.Get()));
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(object.As(container), S_OK);
    for (IUnknown* from : {static_cast<IUnknown*>(counter.Get()), static_cast<IUnknown*>(dispatch.Get()),
                           static_cast<IUnknown*>(container.Get())}) {
        ComPtr<IUnknown> identity;
        // Every interface must answer the one IUnknown pointer for the object.
        ASSERT_EQ(from->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
        EXPECT_EQ(identity.Get(), object.Get());
    }

    // Starts non-null to prove that a failed QueryInterface writes null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(ICounterEvents::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    // A null out pointer is refused without touching anything.
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    ComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(object.As(errorInfo), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(ICounter::iid), S_OK);
    // Error information is promised for ICounter but not for plain IDispatch.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

    // Every creation makes a new object.
    ComPtr<ICounter> second = NewCounter();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetTotal(&total), S_OK);
    // A new object starts with a total of 0, unaffected by the 42 above.
    EXPECT_EQ(total, 0);
}

TEST_F(ComServerTest, ReferenceCountsReachZeroAndTheServerCanThenUnload)
{
    // No objects and no locks: the library may unload.
    EXPECT_EQ(ServerCanUnloadNow(), S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);
    // A fresh object holds one reference, so AddRef answers 2 and Release answers 1.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    ICounter* counter = nullptr;
    // QueryInterface adds a reference on the same object, bringing it back to 2.
    ASSERT_EQ(object->QueryInterface(ICounter::iid, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);
    // The last reference goes, the object is destroyed, and the library is free again.
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_EQ(ServerCanUnloadNow(), S_OK);

    // A server lock keeps the library busy without any object.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_Counter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // The factory is released to 0, yet the lock alone keeps the library busy.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);
    ASSERT_EQ(CoGetClassObject(CLSID_Counter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // The unlock comes through a second factory object, so the lock count is not tied to one
    // factory.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(ServerCanUnloadNow(), S_OK);
}

TEST_F(ComServerTest, SlotsAreInDeclaredOrderForASeparatelyCompiledClient)
{
    ComPtr<ICounter> counter = NewCounter();
    ASSERT_TRUE(counter);
    // Reads the interface pointer as the C structure, as a separately compiled client would.
    auto* object = reinterpret_cast<CounterObject*>(counter.Get());
    const CounterVtbl& slots = *object->vtbl;

    EXPECT_EQ(slots.Add(object, 5), S_OK);
    LONG total = 0;
    EXPECT_EQ(slots.GetTotal(object, &total), S_OK);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(slots.AddRef(object), 2u);
    EXPECT_EQ(slots.Release(object), 1u);
    void* unknown = nullptr;
    ASSERT_EQ(slots.QueryInterface(object, &IID_IUnknown, &unknown), S_OK);
    // QueryInterface for IUnknown returned this same object with one more reference, so one
    // Release brings the count back to 1.
    EXPECT_EQ(slots.Release(object), 1u);

    // Set to 9 first so the test sees GetTypeInfoCount write 0.
    UINT typeInfoCount = 9;
    EXPECT_EQ(slots.GetTypeInfoCount(object, &typeInfoCount), S_OK);
    EXPECT_EQ(typeInfoCount, 0u);
    // Non-null first to check that the failed call writes null.
    void* typeInfo = reinterpret_cast<void*>(1);
    EXPECT_EQ(slots.GetTypeInfo(object, 0, 0, &typeInfo), E_NOTIMPL);
    EXPECT_EQ(typeInfo, nullptr);

    OLECHAR name[] = u"gettotal";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(slots.GetIDsOfNames(object, &IID_NULL, names, 1, 0, &id), S_OK);
    // "gettotal" in lowercase still maps to DISPID 2, so names are matched without regard to case.
    EXPECT_EQ(id, 2);

    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = 7;
    DISPPARAMS params{&argument, nullptr, 1, 0};
    // DISPID 1 is Add: the total becomes 5 + 7 = 12.
    EXPECT_EQ(slots.Invoke(object, 1, &IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // DISPID 2 is GetTotal, and its out value comes back as a VT_I4 result.
    EXPECT_EQ(slots.Invoke(object, 2, &IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 12);
}

TEST_F(ComServerTest, DispatchByIdChecksNamesAndArguments)
{
    ComPtr<ICounter> counter = NewCounter();
    ASSERT_TRUE(counter);
    OLECHAR add[] = u"Add";
    OLECHAR parameter[] = u"amount";
    OLECHAR unknown[] = u"Subtract";
    DISPID ids[2] = {};
    LPOLESTR addNames[] = {add, parameter};
    // The method name resolves, but no parameter name is known, so the second ID is DISPID_UNKNOWN
    // and the call fails.
    EXPECT_EQ(counter->GetIDsOfNames(IID_NULL, addNames, 2, 0, ids), DISP_E_UNKNOWNNAME);  // no parameter names
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    LPOLESTR unknownNames[] = {unknown};
    EXPECT_EQ(counter->GetIDsOfNames(IID_NULL, unknownNames, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"7");
    DISPPARAMS wrongType{&text, nullptr, 1, 0};
    // Set to 99 so the test sees Invoke write the index of the bad argument.
    UINT argError = 99;
    EXPECT_EQ(counter->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &wrongType, nullptr, nullptr, &argError),
              DISP_E_TYPEMISMATCH);
    // Index 0, the only argument.
    EXPECT_EQ(argError, 0u);
    VariantClear(&text);
    DISPPARAMS noArguments{nullptr, nullptr, 0, 0};
    // Add needs one argument.
    EXPECT_EQ(counter->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &noArguments, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    // No member has DISPID 99.
    EXPECT_EQ(counter->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &noArguments, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    // Arguments come last first: the second of two is rgvarg[0].
    VARIANT two[2];
    VariantInit(&two[0]);
    VariantInit(&two[1]);
    two[0].vt = VT_BSTR;
    two[1].vt = VT_I4;
    DISPPARAMS params{two, nullptr, 2, 0};
    VARIANTARG* arg = nullptr;
    // Index 0 means the first argument, which is rgvarg[cArgs - 1] = rgvarg[1].
    EXPECT_EQ(zave::com::DispatchArgument(&params, 0, VT_I4, &arg), S_OK);
    EXPECT_EQ(arg, &two[1]);
    EXPECT_EQ(zave::com::DispatchArgument(&params, 1, VT_BSTR, &arg), S_OK);
    EXPECT_EQ(arg, &two[0]);
    // With two arguments, index 2 is out of range.
    EXPECT_EQ(zave::com::DispatchArgument(&params, 2, VT_I4, &arg), DISP_E_BADPARAMCOUNT);
}

TEST_F(ComServerTest, CreationFailuresGiveTheirResultCodes)
{
    // Five class IDs that differ only in their first group, one for each failure registered below.
    constexpr CLSID kUnregistered = zave::com::MakeGuid("00000000-1111-2222-3333-444444444444");
    constexpr CLSID kMissingLibrary = zave::com::MakeGuid("00000001-1111-2222-3333-444444444444");
    constexpr CLSID kNoExports = zave::com::MakeGuid("00000002-1111-2222-3333-444444444444");
    constexpr CLSID kEmptyPath = zave::com::MakeGuid("00000003-1111-2222-3333-444444444444");
    constexpr CLSID kNotServed = zave::com::MakeGuid("00000004-1111-2222-3333-444444444444");
    RegisterClassAt(kMissingLibrary, (root_.path() / "libMissing.so").c_str());
    RegisterClassAt(kNoExports, ZAVE_LIBRARY_WITHOUT_EXPORTS);
    // An empty library path is read as no registration at all.
    RegisterClassAt(kEmptyPath, "");
    // The real server library, which is not expected to serve this class ID.
    RegisterClassAt(kNotServed, ZAVE_TEST_SERVER);
    // A live object used only as a non-null outer unknown, so that the aggregation request is
    // refused.
    ComPtr<ICounter> outerObject = NewCounter();
    IUnknown* outer = outerObject.Get();

    struct Case {
        const char* what;
        CLSID clsid;
        IUnknown* outer;
        DWORD context;
        IID iid;
        HRESULT expected;
    } const cases[] = {
        {"unregistered class", kUnregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"empty library path", kEmptyPath, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"missing library", kMissingLibrary, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, CO_E_DLLNOTFOUND},
        {"library without exports", kNoExports, nullptr, CLSCTX_ALL, IID_IUnknown, CO_E_ERRORINDLL},
        {"class the library does not serve", kNotServed, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
         CLASS_E_CLASSNOTAVAILABLE},
        {"out-of-process only", CLSID_Counter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"aggregation", CLSID_Counter, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, CLASS_E_NOAGGREGATION},
        {"interface the object lacks", CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, ICounterEvents::iid,
         E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // Starts non-null so each case also checks that a failure leaves the out pointer null.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, c.iid, &object), c.expected) << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
    // A null out pointer is refused before any lookup.
    EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);

    std::stringstream log;
    // Failures are logged as well as returned; the log has to name the missing library's class and
    // the missing export.
    log << std::ifstream(zave::paths::DataRoot() / "log" / "zave.log").rdbuf();
    EXPECT_NE(log.str().find(GuidToString(kMissingLibrary)), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("does not export DllGetClassObject"), std::string::npos) << log.str();
}

TEST_F(ComServerTest, RegistrationToolFailuresAreExplained)
{
    std::string message;
    const fs::path missing = root_.path() / "libMissing.so";
    // The loader's error text includes the file name, so the message names the missing path.
    EXPECT_EQ(zave::com::RegisterServerLibrary(missing, &message), CO_E_DLLNOTFOUND);
    EXPECT_NE(message.find(missing.string()), std::string::npos) << message;
    EXPECT_EQ(zave::com::UnregisterServerLibrary(ZAVE_LIBRARY_WITHOUT_EXPORTS, &message), CO_E_ERRORINDLL);
    // The message names the entry point the library lacks.
    EXPECT_NE(message.find("DllUnregisterServer"), std::string::npos) << message;
}

TEST_F(ComServerTest, FirstRunRegistersTheServerOnlyWhenNeeded)
{
    const fs::path server = ZAVE_TEST_SERVER;
    // The class is already registered with an existing file, so nothing is written and S_FALSE
    // comes back.
    EXPECT_EQ(zave::com::EnsureServerRegistered(CLSID_Counter, server), S_FALSE);

    ASSERT_EQ(zave::com::UnregisterServerLibrary(server), S_OK);
    EXPECT_EQ(zave::com::EnsureServerRegistered(CLSID_Counter, server), S_OK);
    // After unregistration, the call registers again and stores the canonical path.
    EXPECT_EQ(zave::com::RegisteredServerLibrary(CLSID_Counter), fs::canonical(server));

    // A registration left behind by a build that moved is renewed.
    RegisterClassAt(CLSID_Counter, (root_.path() / "old" / "libCounter.so").c_str());
    // The registered file is missing, so the server is registered again and the path replaced.
    EXPECT_EQ(zave::com::EnsureServerRegistered(CLSID_Counter, server), S_OK);
    EXPECT_EQ(zave::com::RegisteredServerLibrary(CLSID_Counter), fs::canonical(server));

    // A library that does not register the class leaves it unregistered, and says so.
    constexpr CLSID kOther = zave::com::MakeGuid("00000005-1111-2222-3333-444444444444");
    std::string message;
    // The server registers its own classes successfully, but not kOther, so the check afterwards
    // reports SELFREG_E_CLASS and a message naming that class.
    EXPECT_EQ(zave::com::EnsureServerRegistered(kOther, server, &message), SELFREG_E_CLASS);
    EXPECT_NE(message.find(GuidToString(kOther)), std::string::npos) << message;
}
