#pragma once

#include "counter.h"
#include "zave/testing/temp_data_root.h"
#include "zave/com.h"
#include "zave/com/exports.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

// Every test starts on an empty settings store with the test server registered, the way the
// registration tool does it.
class ComServerTest : public ::testing::Test {
protected:
    ComServerTest()
    {
        zave::registry::ResetForTests();
        std::string message;
        registered_ = zave::com::RegisterServerLibrary(ZAVE_TEST_SERVER, &message);
        EXPECT_EQ(registered_, S_OK) << message;
    }
    ~ComServerTest() override { zave::registry::ResetForTests(); }

    static zave::com::ComPtr<ICounter> NewCounter()
    {
        zave::com::ComPtr<ICounter> counter;
        EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, ICounter::iid, counter.PutVoid()), S_OK);
        return counter;
    }

    // The server's own answer, asked of the library the runtime loaded.
    static HRESULT ServerCanUnloadNow()
    {
        void* library = dlopen(ZAVE_TEST_SERVER, RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return E_FAIL;
        auto canUnload = reinterpret_cast<zave::com::DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
        const HRESULT hr = canUnload ? canUnload() : E_FAIL;
        dlclose(library);  // drops only the reference RTLD_NOLOAD took
        return hr;
    }

    zave::testing::TempDataRoot root_;
    HRESULT registered_ = E_FAIL;
};
