#pragma once
// A test document whose sampler is a fake the test fills with its own recording, and whose save
// takes the save format as it stands.

#include "zave/testing/document/document_fixture.h"
#include "zave/testing/fake_sampler.h"

namespace document_test {

class FakeSamplerDocument : public TestDocument {
public:
    zave::com::ComPtr<zave::testing::FakeSampler> fake = zave::testing::FakeSampler::Make();
    using CMervaneDoc::SetLastQrsFrame;

protected:
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        zave::com::ComPtr<ISampler> sampler;
        fake.As(sampler);
        return sampler;
    }
    int RunSavePreferenceDialog(CSavePreference_Dlg&) override { return IDOK; }
};

}  // namespace document_test
