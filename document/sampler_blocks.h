#pragma once
// The document's sampler as the signal files see it. Only the load of saved frames uses the
// sampler's negative index; any other word index must fit its signed argument. The readers read
// straight into a block of the sampler's when it offers one, and their progress moves the bar
// where there is one.

#include "zave/database/signal_files.h"
#include "zave/widgets/progress_dialog.h"

#include <climits>

class DocumentSamplerBlocks final : public ISamplerBlocks {
public:
    explicit DocumentSamplerBlocks(zave::com::ComPtr<ISampler> sampler, CProgressDlg* progress = nullptr)
        : sampler_(std::move(sampler)), progress_(progress)
    {
    }
    HRESULT GetRTBlock(UINT wordIndex, short* destination, UINT count) override
    {
        if (!sampler_)
            return E_FAIL;
        if (wordIndex == kLoadSavedFrames)
            return sampler_->GetRTBlock(-1, destination, count);
        if (wordIndex > UINT(INT_MAX))
            return E_FAIL;
        return sampler_->GetRTBlock(INT(wordIndex), destination, count);
    }
    short* SavedFramesBlock(UINT bytes) override
    {
        zave::com::ComPtr<ISamplerLoad> load;
        if (!sampler_ || FAILED(sampler_->QueryInterface(ISamplerLoad::iid, load.PutVoid())) || !load)
            return nullptr;
        SHORT* block = nullptr;
        return load->PrepareSavedData(bytes, &block) == S_OK ? block : nullptr;
    }
    void SavedFramesRead(std::uint64_t filled, std::uint64_t total) override
    {
        if (progress_)
            progress_->SetPos(total > 0 ? int(filled * 100 / total) : 100);
    }

private:
    zave::com::ComPtr<ISampler> sampler_;
    CProgressDlg* progress_;
};
