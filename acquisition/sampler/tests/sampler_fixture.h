#pragma once
// Each test gets an empty settings store, a fresh fake acquisition library and samplers made
// directly (not through the object runtime) on that fake; it ends only when every worker
// thread has ended.

#include "fake_acquisition.h"
#include "zave/sampler/sampler_object.h"
#include "zave/sampler/sampler_settings.h"
#include "zave/sampler/sampling_run.h"
#include "zave/testing/temp_data_root.h"
#include "zave/registry.h"
#include "zave/testing/recording_sink.h"

#include <gtest/gtest.h>

using zave::testing::RecordingSink;

class SamplerTest : public ::testing::Test {
protected:
    SamplerTest()
    {
        zave::registry::ResetForTests();
        FakeAcquisition::Instance().Reset();
        // No image file unless a test names one; one hour unless a test says otherwise.
        CRegKey key;
        EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::sampler::kSettingsKey), ERROR_SUCCESS);
        key.DeleteValue("Image");
        key.SetDWORDValue("Duration", 1);
        key.SetDWORDValue("Delete", 1);
    }
    ~SamplerTest() override
    {
        EXPECT_TRUE(WaitUntil([] { return zave::sampler::ReaderTurns::Instance().LiveWorkers() == 0; }))
            << "a worker thread did not end";
        zave::registry::ResetForTests();
    }

    static void SetSetting(const char* name, DWORD value)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::sampler::kSettingsKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(name, value), ERROR_SUCCESS);
    }
    static void SetSetting(const char* name, const char* value)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::sampler::kSettingsKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue(name, value), ERROR_SUCCESS);
    }
    static void RemoveSetting(const char* name)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::sampler::kSettingsKey), ERROR_SUCCESS);
        key.DeleteValue(name);
    }

    // A sampler on the fake library; bytesPerHour makes a small store for the tests that fill it.
    static zave::com::ComPtr<ISampler> MakeSampler(
        std::uint64_t bytesPerHour = zave::sampler::RecordingStore::kBytesPerHour)
    {
        zave::sampler::RecorderOptions options;
        options.library = FakeAcquisition::Library();
        options.bytesPerHour = bytesPerHour;
        zave::com::ComPtr<ISampler> sampler;
        auto* object = new zave::sampler::CSampler(options);
        EXPECT_EQ(object->QueryInterface(ISampler::iid, sampler.PutVoid()), S_OK);
        object->Release();
        return sampler;
    }

    static DWORD Advise(const zave::com::ComPtr<ISampler>& sampler, const zave::com::ComPtr<RecordingSink>& sink)
    {
        zave::com::ComPtr<IConnectionPointContainer> container;
        EXPECT_EQ(sampler.As(container), S_OK);
        zave::com::ComPtr<IConnectionPoint> point;
        EXPECT_EQ(container->FindConnectionPoint(IEvent::iid, point.Put()), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
        return cookie;
    }

    static int LiveWorkers() { return static_cast<int>(zave::sampler::ReaderTurns::Instance().LiveWorkers()); }

    FakeAcquisition& fake_ = FakeAcquisition::Instance();
    zave::testing::TempDataRoot root_;
};
