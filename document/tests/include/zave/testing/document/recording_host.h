#pragma once
// The window side of a document under test: records what the document asks of the main frame
// and answers as a frame without windows does.

#include "zave/document/document_host.h"
#include "zave/analysis/tendencies_hand_over.h"
#include "zave/docview/main_thread.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace document_test {

// A user message as the main frame would have received it.
struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Notice&) const = default;
};

// The trends bars: the hand-overs in order, with whether each came on the main thread.
class RecordingTendenciesBars : public zave::analysis::TendenciesHost {
public:
    void ShowTendenciesLayout() override { Record("ShowTendenciesLayout"); }
    void SetTendencies(std::shared_ptr<const CErgoTendencies> shown) override
    {
        Record("SetTendencies");
        std::lock_guard lock(mutex);
        tendencies = std::move(shown);
    }
    void SetElapsedTimePane(DWORD position) override
    {
        Record("SetElapsedTimePane");
        std::lock_guard lock(mutex);
        elapsed = position;
    }

    std::mutex mutex;
    std::vector<std::string> calls;
    bool allOnMainThread = true;
    std::shared_ptr<const CErgoTendencies> tendencies;
    DWORD elapsed = 0;

private:
    void Record(const char* call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(call);
        allOnMainThread = allOnMainThread && zave::docview::IsMainThread();
    }
};

class RecordingHost : public DocumentHost {
public:
    void SendFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        notices.push_back({message, wParam, lParam});
    }
    void PostFrameCommand(UINT command, int) override { commands.push_back(command); }
    // No program starts up around the test: as for a document on its own, every study after the
    // document's first counts as later.
    bool IsPastStartup() override { return false; }
    QWidget* GetDialogParent() override { return nullptr; }
    void FillLeadCombos(CGlobalProtocol*, int) override { calls.push_back("FillLeadCombos"); }
    void ResetTestBars() override { calls.push_back("ResetTestBars"); }
    void ResetPressureBar() override { calls.push_back("ResetPressureBar"); }
    void ClearStatusMessage() override { calls.push_back("ClearStatusMessage"); }
    void ShowReviewPane(bool) override { calls.push_back("ShowReviewPane"); }
    void ShowPressure(int, int, LONG) override { calls.push_back("ShowPressure"); }
    void SetAutoNextStage(BYTE) override { calls.push_back("SetAutoNextStage"); }
    void EditBasalPressure() override { calls.push_back("EditBasalPressure"); }
    void EndStagePrompts() override { calls.push_back("EndStagePrompts"); }
    void SelectFullDisclosureLead(CGlobalProtocol*, int) override { calls.push_back("SelectFullDisclosureLead"); }
    void SetElapsedTimePane(LONG) override { calls.push_back("SetElapsedTimePane"); }
    void ShowTriggerMode(BOOL triggerMode, const std::string& channelInput) override
    {
        triggerShown.emplace_back(triggerMode, channelInput);
    }
    bool IsChannelsWindowVisible() override { return false; }
    void ShowCaptures(const std::vector<std::shared_ptr<CCapture>>& captures) override
    {
        shownCaptures = captures.size();
    }
    CDataAnalizer* GetTestBarAnalizer() override { return testBar; }
    void OpenReportEditor(BYTE) override { calls.push_back("OpenReportEditor"); }
    std::optional<int> GetErgoProtocolStageCount(const std::string& name) override
    {
        calls.push_back("GetErgoProtocolStageCount " + name);
        return protocolStages;
    }
    zave::analysis::TendenciesHost& GetTendenciesBars() override { return tendenciesBars; }
    void AddStValue(double value) override
    {
        std::lock_guard lock(stMutex);
        stValues.push_back(value);
    }
    void PreviewMeasurementPicture() override { calls.push_back("PreviewMeasurementPicture"); }
    void PreviewPtvPages() override { calls.push_back("PreviewPtvPages"); }
    bool ChooseCaliperLead(CGlobalProtocol*, std::string& lead) override
    {
        calls.push_back("ChooseCaliperLead");
        lead = caliperLead;
        return !caliperLead.empty();
    }
    LiveSweepView* GetLiveSweepView() override { return nullptr; }
    CView* GetReviewPane() override { return nullptr; }

    std::vector<Notice> notices;
    std::vector<UINT> commands;
    std::vector<std::string> calls;
    std::vector<std::pair<BOOL, std::string>> triggerShown;
    std::size_t shownCaptures = 0;
    CDataAnalizer* testBar = nullptr;  // what GetTestBarAnalizer answers
    std::mutex stMutex;
    std::vector<double> stValues;  // AddStValue's, from the analyser's worker
    std::optional<int> protocolStages;  // what GetErgoProtocolStageCount answers
    RecordingTendenciesBars tendenciesBars;
    std::string caliperLead;           // what ChooseCaliperLead answers ("" for none)
};

}  // namespace document_test
