#pragma once
// The "Configuration" dialog (CProperties): eleven pages in a tab control, each editing one
// group of the program's settings. Nothing is applied while the user moves between the pages:
// OK first checks every page (a refused value takes the user to its field with a message), then
// asks each page to save, in a fixed order, and has the document write its preferences back.
// Cancel discards the pages; what the Institution page did in the database stays done. The
// pages' rules are zave::settings_pages' classes; the pages show them and forward.

#include "zave/settings_pages/format_page.h"
#include "zave/settings_pages/institution_page.h"
#include "zave/settings_pages/plain_pages.h"
#include "zave/settings_pages/stage_pages.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CMervaneDoc;
class CZaveDatabase;
class GoComboBox;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// What the pages ask of the main frame.
class SettingsSheetHost {
public:
    virtual ~SettingsSheetHost() = default;
    // Every exercise protocol gets its pre-effort (recovery) stage, refreshed from the settings.
    virtual void AddPreEffortStages() = 0;
    virtual void AddRecoveryStages() = 0;
    // The serial-port dialog of the treadmills driven on a configured port.
    virtual void RunPortDialog() = 0;
};

// A page of the dialog: it loads its controls when it is made and saves them on OK.
class CPropTab : public QWidget {
public:
    explicit CPropTab(UINT templateId, QWidget* parent = nullptr);
    UINT GetTemplateId() const { return m_TemplateId; }
    // The first value the page refuses; none by default.
    virtual std::optional<zave::settings_pages::Refusal> CheckValues() { return std::nullopt; }
    virtual void SaveValues() = 0;

protected:
    // The template's text of a control (or a named label), or the fallback.
    QString Text(int control, const char* fallback) const;
    QString Text(const char* control, const char* fallback) const;
    // The label the page shows beside a field, for messages.
    std::string LabelOf(int control) const;
    // Every page but the first three is made of these.
    QLineEdit* MakeEdit(int id, int maxLength, int width = 80);
    QCheckBox* MakeCheck(int id, const char* fallback);
    QRadioButton* MakeRadio(int id, const char* fallback);

private:
    UINT m_TemplateId;
};

class CPropTabFilters : public CPropTab {
public:
    CPropTabFilters(CMervaneDoc& document, QWidget* parent = nullptr);
    void SaveValues() override;

private:
    CMervaneDoc& m_Document;
    int m_Loaded;
};

class CPropTabFormat : public CPropTab {
public:
    // Kind 2 edits the Normal format, kind 1 the Flash format; the texts are those of the
    // template (the Format Options dialog shows the page with its own).
    CPropTabFormat(CMervaneDoc& document, int kind, QWidget* parent = nullptr, UINT templateId = 227);
    void SaveValues() override;
    const zave::settings_pages::PrintFormatChoices& GetChoices() const { return m_Choices; }

private:
    void ShowChoices();

    CMervaneDoc& m_Document;
    int m_Kind;
    zave::settings_pages::PrintFormatChoices m_Choices;
    bool m_Showing = false;
    QComboBox* m_Layout = nullptr;
    QComboBox* m_Rhythm = nullptr;
    QComboBox* m_FirstLead = nullptr;
    QComboBox* m_Scale = nullptr;
    std::array<QRadioButton*, 3> m_Grid{};
    QCheckBox* m_ThreeLeads = nullptr;
    std::array<QCheckBox*, 3> m_Measurements{};
    QCheckBox* m_BeatColor = nullptr;
};

// The Format Options dialog: the Normal print format's page, modal. OK hands the format to the
// document, which saves it, and redraws its views; Cancel leaves the format as it was.
class CFormatOptionsDlg : public QDialog {
public:
    static constexpr UINT kTemplate = 223;
    explicit CFormatOptionsDlg(CMervaneDoc& document, QWidget* parent = nullptr);
    void accept() override;
    CPropTabFormat* GetPage() const { return m_Page; }

private:
    CMervaneDoc& m_Document;
    CPropTabFormat* m_Page = nullptr;
};

class CPropTabIntitution : public CPropTab {
public:
    static constexpr int kList = 1196;
    static constexpr int kNewButton = 1197;
    static constexpr int kSaveButton = 1200;
    static constexpr int kDeleteButton = 1199;

    CPropTabIntitution(CMervaneDoc& document, CZaveDatabase* database, QWidget* parent = nullptr);
    void SaveValues() override;
    void OnSelectionChanged();
    void OnNewInstitution();
    void OnSaveChanges();
    void OnDeleteInstitution();
    const zave::settings_pages::InstitutionPage& GetPage() const { return m_Page; }

private:
    void FillList();
    void ShowChosen();

    CMervaneDoc& m_Document;
    CZaveDatabase* m_Database;
    zave::settings_pages::InstitutionPage m_Page;
    std::string m_LoadedName;
    GoComboBox* m_List = nullptr;
    QLineEdit* m_Address = nullptr;
    QLineEdit* m_Phone = nullptr;
    QLineEdit* m_Fax = nullptr;
    QLineEdit* m_Email = nullptr;
};

class CPropTabAlarm : public CPropTab {
public:
    explicit CPropTabAlarm(CMervaneDoc& document, QWidget* parent = nullptr);
    std::optional<zave::settings_pages::Refusal> CheckValues() override;
    void SaveValues() override;

private:
    zave::settings_pages::AlarmsPage::Texts Texts() const;

    CMervaneDoc& m_Document;
    zave::settings_pages::AlarmsPage::Texts m_Loaded;
    std::array<QLineEdit*, 8> m_Edits{};
};

class CPropTabActors : public CPropTab {
public:
    explicit CPropTabActors(CMervaneDoc& document, QWidget* parent = nullptr);
    void SaveValues() override;

private:
    void EnablePrefixes();

    CMervaneDoc& m_Document;
    zave::settings_pages::ActorsPage::Fields m_Loaded;
    QCheckBox* m_AutoGenerate = nullptr;
    QCheckBox* m_NameOrder = nullptr;
    QLineEdit* m_PatientPrefix = nullptr;
    QLineEdit* m_OperatorPrefix = nullptr;
    QLabel* m_PatientLabel = nullptr;
    QLabel* m_OperatorLabel = nullptr;
};

class CPropTabUnits : public CPropTab {
public:
    explicit CPropTabUnits(CMervaneDoc& document, QWidget* parent = nullptr);
    void SaveValues() override;

private:
    CMervaneDoc& m_Document;
    std::array<QRadioButton*, 3> m_Preferred{};
};

// The Pre-Effort and Recovery pages.
class CPropTabStage : public CPropTab {
public:
    std::optional<zave::settings_pages::Refusal> CheckValues() override;
    void SaveValues() override;

protected:
    CPropTabStage(UINT templateId, CMervaneDoc& document, std::unique_ptr<zave::settings_pages::StagePage> page,
                  SettingsSheetHost* host, QWidget* parent);
    // The bicycle and treadmill groups, with a duration field in each (0 for none).
    void BuildGroups(const char* bicycleTitle, const char* treadmillTitle, int bicycleDuration, int treadmillDuration);
    void TakeControls();
    virtual void AddStages() = 0;

    CMervaneDoc& m_Document;
    std::unique_ptr<zave::settings_pages::StagePage> m_Page;
    SettingsSheetHost* m_Host;
    std::vector<QLineEdit*> m_Edits;
};

class CPropTabPreEffort : public CPropTabStage {
public:
    CPropTabPreEffort(CMervaneDoc& document, SettingsSheetHost* host, QWidget* parent = nullptr);

private:
    void AddStages() override;
};

class CPropTabRecovery : public CPropTabStage {
public:
    CPropTabRecovery(CMervaneDoc& document, SettingsSheetHost* host, QWidget* parent = nullptr);

private:
    void AddStages() override;
};

class CPropTabErgo : public CPropTab {
public:
    static constexpr int kTreadmills = 1272;
    static constexpr int kErgometers = 1273;
    static constexpr int kReportPhrases = 1307;

    CPropTabErgo(CMervaneDoc& document, SettingsSheetHost* host, QWidget* parent = nullptr);
    void SaveValues() override;

private:
    void ShowReportCaption();

    CMervaneDoc& m_Document;
    SettingsSheetHost* m_Host;
    bool m_DeviceChanged = false;
    std::array<QCheckBox*, 4> m_Checks{};
    QComboBox* m_Treadmills = nullptr;
    QComboBox* m_Ergometers = nullptr;
};

class CPropTabBasal : public CPropTab {
public:
    explicit CPropTabBasal(CMervaneDoc& document, QWidget* parent = nullptr);
    void SaveValues() override;

private:
    CMervaneDoc& m_Document;
    std::array<QCheckBox*, 3> m_Positions{};
};

class CProperties : public QDialog {
public:
    static constexpr UINT kTemplate = 225;
    static constexpr int kTabs = 1191;
    static constexpr int kPageCount = 11;
    // Tab titles in their order; the last is the literal "Basal".
    static constexpr UINT kTitles[kPageCount - 1] = {2231, 2232, 2233, 2234, 2235, 2237, 2236, 2238, 2239, 2240};

    explicit CProperties(QWidget* parent = nullptr);
    ~CProperties() override;
    void SetDatabase(CZaveDatabase* database) { m_pDatabase = database; }
    void SetDocument(CMervaneDoc* document) { m_pDocument = document; }
    void SetHost(SettingsSheetHost* host) { m_pHost = host; }
    // Makes the pages (once) and runs the dialog: IDOK or IDCANCEL.
    int DoModal();
    BOOL OnInitDialog();
    void OnOK();
    // The page at a tab index, in the order of the tabs.
    CPropTab* GetPage(int index) const;
    QTabWidget* GetTabs() const { return m_Tabs; }
    void accept() override { OnOK(); }

private:
    CZaveDatabase* m_pDatabase = nullptr;
    CMervaneDoc* m_pDocument = nullptr;
    SettingsSheetHost* m_pHost = nullptr;
    QTabWidget* m_Tabs = nullptr;
    std::array<CPropTab*, kPageCount> m_Pages{};
    bool m_Prepared = false;
};
