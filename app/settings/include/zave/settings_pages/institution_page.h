#pragma once
// The rules of the Institution page: the institutions of the database, the one this workstation
// belongs to, and adding, changing and deleting them. Every entry of the list carries its row's
// id: a new institution is read back from the database after it was inserted, so Save Changes
// and Delete always name the row they mean. Changes reach the database at once; only the
// choice of the workstation's institution waits for OK.

#include "zave/database/ui/institution_list.h"

#include <QString>

class CZaveDatabase;

namespace zave::settings_pages {

class InstitutionPage {
public:
    static constexpr unsigned kUpdatedText = 2286;
    static constexpr unsigned kUpdateFailedText = 2287;
    static constexpr unsigned kDeleteQuestionText = 2283;
    static constexpr unsigned kDeletedText = 2284;
    static constexpr unsigned kDeleteFailedText = 2285;
    // The page's own limits of the four details.
    static constexpr int kNameLimit = 50;
    static constexpr int kPhoneLimit = 15;
    static constexpr int kFaxLimit = 15;
    static constexpr int kEmailLimit = 30;
    static constexpr int kAddressLimit = 70;

    explicit InstitutionPage(CZaveDatabase* database) : database_(database) {}

    // Reads the institutions and chooses the first whose name begins with `name` (case aside).
    // False when they could not be read (reported; the list is then empty).
    bool Load(const QString& name);
    const CInstitutionList& List() const { return list_; }
    int GetSelection() const { return selection_; }
    void Select(int index) { selection_ = list_.Entries().IsValid(index) ? index : -1; }
    // The chosen institution's name and details; empty texts without a choice.
    InstitutionTexts Shown() const;

    // After the institution editor inserted a row: the list is read again and the institution
    // of that name chosen.
    bool Reload(const QString& chosenName);
    enum class Outcome { Done, Failed, NothingChosen };
    // The chosen institution's row takes the four details (its name stays).
    Outcome SaveChanges(const InstitutionTexts& details);
    // The chosen institution's row is deleted and the list read again; one that could not be
    // deleted stays listed and chosen.
    Outcome DeleteChosen();

private:
    CZaveDatabase* database_;
    CInstitutionList list_;
    int selection_ = -1;
};

}  // namespace zave::settings_pages
