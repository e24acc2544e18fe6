/*
 * Each override forwards to the document held by reference. BOOL results become bool through a
 * comparison with FALSE. Document types such as the study date, the printed channel and the
 * findings sentences are converted to the print layer's own types. Several answers depend on the
 * acquisition state: while scanning, the sample counts come from the frames recorded so far, and
 * once acquisition stops they come from the saved test end. Missing parts, such as no beat
 * analyser, no review protocol or no report id, are returned as null, empty or nullopt rather than
 * failing.
 */
#pragma once
// The study document as the print pages read it: every question of PrintStudy answered from the
// document, its sampler, its beat analyser and its database. The document owns one and hands it
// to printing (CMervaneDoc::GetPrintStudy).
//
// User-interface thread only, as printing is.

#include "zave/print/print_study.h"

// A forward declaration is enough, because only a reference is held.
class CMervaneDoc;

class DocumentPrintStudy final : public zave::print::PrintStudy {
public:
    // The document must outlive this object; it is never copied.
    explicit DocumentPrintStudy(CMervaneDoc& document) : m_Document(document) {}

    bool IsStoredStudy() const override;
    bool IsTestStarted() const override;
    bool IsScanning() const override;
    bool IsTestComplete() const override;
    bool IsOpenedWithoutSignal() const override;

    // Both formats are dereferenced from pointers the document returns, so the document must hold
    // them.
    const CPrintFormat& GetNormalPrintFormat() const override;
    const CPrintFormat& GetFlashPrintFormat() const override;
    zave::print::TPrintJobState& GetPrintJobState() override;
    std::string GetLastUsedConfigPrint() const override;
    void SetLastUsedConfigPrint(const std::string& name) override;
    std::string GetLastUsedProtocol() const override;
    void SetLastUsedProtocol(const std::string& name) override;

    std::string GetFilterCaption(unsigned int sample) const override;
    unsigned int GetPrintStartSample() const override;
    std::optional<std::tm> GetStudyDateTime() const override;
    unsigned int GetCurrentPosition() const override;
    // While not scanning, this returns the recorded frames. Otherwise it returns the document's
    // displayed samples, with negative values raised to 0.
    unsigned int GetDisplayedSamples() const override;
    // While scanning, or when the test end is 0, this falls back to the recorded frame count.
    unsigned int GetTestTime() const override;
    // This stays 0 until the test is complete.
    int GetSaveMode() const override;
    int GetStoredSeconds() const override;
    int GetHeldSaveMode() const override;
    int GetHeldStoredSeconds() const override;

    unsigned int GetFrameCount() const override;
    // This is 0 unless the study was opened from storage.
    unsigned int GetOpenedFrameCount() const override;
    unsigned int ReadFrames(unsigned int first, unsigned int count, SHORT* words) const override;
    // Returns nullopt when the document has no printed channel n.
    std::optional<zave::print::PrintChannel> GetPrintedChannel(int n) const override;
    // Returns null when there is no signal analyser, or when the analyser finds no beat at that
    // frame.
    const quenvar::beatPoints::CBeatPoints* GetBeatAt(unsigned int frame) const override;
    bool IsFullDisclosureReview() const override;
    int GetFullDisclosureLead() const override;
    void SetFullDisclosureLead(int lead) override;
    int GetFullDisclosureSpeed() const override;
    int GetFullDisclosureGain() const override;
    int GetLineWidth() const override;

    const std::vector<TErgoEvent>& GetErgoEventArray() const override;
    void UpdateErgoEventsFromTables(const TStageTables& tables) override;
    std::string GetErgoProtocolName() const override;
    std::optional<int> GetProtocolStageCount() const override;
    bool GetPreferedMET() const override;

    std::optional<zave::print::PrintPatient> GetPatientData() const override;
    // Dereferences the document's result without a check.
    std::string FormatWeight() const override;
    std::string GetHeight() const override;
    std::string GetOperator() const override;
    std::string GetAttendantName() const override;
    std::string GetReferringPhysician() const override;
    std::string GetInterpretation() const override;
    std::string GetMedication() const override;
    std::string GetAditionalInfo() const override;
    std::string GetInstitutionName() const override;
    std::optional<zave::print::PrintInstitution> GetInstitutionRow() const override;

    // Report id 0 gives nullopt.
    std::optional<std::filesystem::path> GetFindingsFilePath() const override;
    // Does nothing while the document is planning its own pages.
    void RefreshFindings() override;
    void RefreshStudyValues() override;
    // Returns an empty result when the text does not load or holds no saved findings, and sets
    // only the error text when sentence selection fails. Otherwise it gives one key and text pair
    // per sentence, with missing sentences as empty strings.
    zave::print::ComposedSentences ComposeFindingsSentences(std::string_view findingsText) override;
    bool GetLaudoFrasesSeparadas() const override;
    QImage GetMeasurementPicture() const override;

    // The stage table and the results pages.
    std::string GetDescription() const override;
    std::string GetLoadType() const override;
    bool GetPreferedKM() const override;
    bool GetPreferedW() const override;
    // Computes under the analyser's lock. Without an analyser, the returned object is never
    // computed.
    std::shared_ptr<const CErgoTendencies> ComputePrintTendencies() const override;

    bool PrintBeatMeasurements(int position, int screen, int lead) override;
    bool SetBasalBeat(int position) override;

    // Shows an information box with just an OK button.
    void ShowPrintMessage(const std::string& text) override;
    void SetModifiedFlag() override;
    void SetStudyChanged() override;

private:
    // The document's questions change nothing printing can see; the reference stays the
    // document's own (not const) so that they can be asked from the const answers here.
    CMervaneDoc& m_Document;
};
