#pragma once
// The findings dialog: a list of three categories and one page each, on which every option of
// the shared catalogue is a check box. The user extends or trims the catalogue on the pages
// (written at once) and ticks the study's findings (written by OK).

#include "zave/database/ui/db_dialog.h"
#include "zave/database/ui/findings_editor.h"

#include <QWidget>

#include <array>
#include <memory>

class QListWidget;
class QTabWidget;

// The name of a new option.
class CNewLaudoOptionDlg : public CDbDialog {
public:
    explicit CNewLaudoOptionDlg(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    QString m_Name;

private:
    class QLineEdit* m_Edit = nullptr;
};

// A page of the findings dialog.
class CLaudoDlgTab : public QWidget {
public:
    explicit CLaudoDlgTab(QWidget* parent) : QWidget(parent) {}
    virtual void SaveValues() = 0;
};

// A page that shows one category's options as check boxes, with Add and Delete.
class CLaudoOptionPage : public CLaudoDlgTab {
public:
    QListWidget* GetList() const { return m_List; }
    void OnAdd();
    void OnDelete();
    // Shows the category's options as they stand in the set.
    void Refill();

protected:
    struct Ids {
        int list, add, remove;
        UINT templateId;
    };
    CLaudoOptionPage(QWidget* parent, int category, const Ids& ids);
    void SetData(TLaudoOptionSet* set, CDB_Laudo* recordset, int studyId);

    CLaudoCategoryEditor m_Editor;
    int m_StudyId = -1;
    TLaudoOptionSet* m_pSet = nullptr;
    CDB_Laudo* m_pRecordset = nullptr;

private:
    QListWidget* m_List = nullptr;
};

// The pressure response and heart-rate response pages.
class CLaudoCheckList : public CLaudoOptionPage {
public:
    explicit CLaudoCheckList(int category, QWidget* parent = nullptr);
    void SetData(TLaudoOptionSet* set, CDB_Laudo* recordset, int studyId)
    {
        CLaudoOptionPage::SetData(set, recordset, studyId);
    }
    // Its values are written by the interruption page's tabs, which write the whole set.
    void SaveValues() override {}
};

// One tab of the interruption page: it writes the study's values of the whole set.
class CLaudoInterrupTab : public CLaudoOptionPage {
public:
    CLaudoInterrupTab(int category, TLaudoOptionSet* set, CDB_Laudo* recordset, int studyId,
                      QWidget* parent = nullptr);
    void SaveValues() override;
};

// The interruption page: tabs "General", "Critical", "Pressure" and "ECG" (categories 0 to 3).
class CLaudoInterrupciones : public CLaudoDlgTab {
public:
    explicit CLaudoInterrupciones(QWidget* parent = nullptr);
    void SetData(TLaudoOptionSet* set, CDB_Laudo* recordset, int studyId);
    void SaveValues() override;
    QTabWidget* GetTabs() const { return m_Tabs; }
    CLaudoInterrupTab* GetTab(int index) const { return m_Pages.at(std::size_t(index)); }

private:
    QTabWidget* m_Tabs = nullptr;
    std::array<CLaudoInterrupTab*, 4> m_Pages{};
};

class CLaudoDlg : public CDbDialog {
public:
    explicit CLaudoDlg(QWidget* parent = nullptr);
    ~CLaudoDlg() override;

    // The connection the options are read and written on, and the study (the document's study
    // id: -1 for a study not yet in the database, whose options show no values).
    void SetStudy(CZaveDatabase* database, int studyId);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCategoryChanged(int index);

    QListWidget* GetCategoryList() const { return m_Categories; }
    CLaudoDlgTab* GetPage(int index) const { return m_Pages.at(std::size_t(index)); }

private:
    int m_StudyId = -1;
    std::unique_ptr<CDB_Laudo> m_pRecordset;
    TLaudoOptionSet m_Options;
    QListWidget* m_Categories = nullptr;
    std::array<CLaudoDlgTab*, 3> m_Pages{};
    int m_CurrentPage = 0;
};
