// Professions, the phrase lists of the study texts, the findings options and the
// institutions: their rules and statements on every engine.

#include "ui_test_support.h"

#include "zave/database/ui/findings_editor.h"
#include "zave/database/ui/institution_list.h"
#include "zave/database/ui/person_editors.h"
#include "zave/database/ui/phrase_editor.h"
#include "zave/database/ui/professions_editor.h"
#include "zave/database/ui/texts.h"

namespace {

using uitest::UiDatabaseTest;

// Names that differ only in case still get a fixed order: "Bruno" comes before "bruno", though it
// was added after it.
TEST(SortedList, SortsWithoutRegardToCaseOrAccentsAndFindsByBeginning)
{
    CSortedList<int> list;
    for (const char* name : {"bruno", "Ángela", "Zoe", "ana", "Bruno"})
        list.Add(QString::fromUtf8(name), 0);
    QStringList order;
    for (const auto& entry : list.Entries())
        order << entry.text;
    EXPECT_EQ(order, (QStringList{QStringLiteral("ana"), QStringLiteral("Ángela"), QStringLiteral("Bruno"),
                                  QStringLiteral("bruno"), QStringLiteral("Zoe")}));
    // Returns the index of the first entry beginning with the prefix, ignoring case: "BR" gives 2.
    // An empty prefix finds nothing.
    EXPECT_EQ(list.FindPrefix(QStringLiteral("BR")), 2);
    EXPECT_EQ(list.FindPrefix(QStringLiteral("x")), -1);
    EXPECT_EQ(list.FindPrefix(QString()), -1);
}

class ListsTest : public UiDatabaseTest {
protected:
    // Reads the stored names in the order ReadProfessions gives them.
    QStringList Professions()
    {
        QStringList names;
        for (const ProfessionRow& row : CProfessionsEditor(&db_).ReadProfessions())
            names << row.name;
        return names;
    }
};

TEST_P(ListsTest, ProfessionsAreAddedRenamedAndChosen)
{
    CProfessionsEditor editor(&db_);
    editor.Open();
    EXPECT_TRUE(editor.m_Buttons.addEnabled);
    EXPECT_FALSE(editor.m_Buttons.modifyEnabled);
    // An empty name is refused. A duplicate is kept. An overlong name is stored cut to kNameLimit,
    // which is 50.
    EXPECT_FALSE(editor.Add(QString()));
    EXPECT_TRUE(editor.Add(QStringLiteral("Técnico d'obra")));
    EXPECT_EQ(editor.m_Header, kStrProfessionHeader);
    EXPECT_TRUE(editor.Add(QStringLiteral("Técnico d'obra")));  // a second row of the same name
    EXPECT_TRUE(editor.Add(QString(60, u'x')));                  // the box takes 50 characters
    const std::vector<ProfessionRow> rows = editor.ReadProfessions();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].name.size(), CProfessionsEditor::kNameLimit);

    // Renaming: click a row, Modify shows its name, Delete puts it back, Save writes the edit.
    editor.Click(ProfessionRow{rows[1].id, rows[1].name});
    EXPECT_TRUE(editor.m_Buttons.templateCaptions);
    EXPECT_FALSE(editor.m_Buttons.addEnabled);
    EXPECT_TRUE(editor.m_Buttons.modifyEnabled);
    EXPECT_FALSE(editor.Modify(QString()));
    EXPECT_EQ(editor.m_Buttons.modifyCaption, kStrSave);
    EXPECT_TRUE(editor.m_Buttons.deleteEnabled);
    EXPECT_EQ(editor.m_EditText, QStringLiteral("Técnico d'obra"));
    EXPECT_TRUE(editor.Modify(QStringLiteral("Enfermera")));
    EXPECT_EQ(editor.m_Buttons.modifyCaption, kStrModify);
    EXPECT_TRUE(editor.m_Buttons.addEnabled);
    EXPECT_EQ(editor.m_Header, kStrNameHeader);
    EXPECT_EQ(editor.m_SelectedId, 0);
    // The renamed row keeps its place, second in the list.
    EXPECT_EQ(Professions(), (QStringList{QStringLiteral("Técnico d'obra"), QStringLiteral("Enfermera"),
                                          QString(50, u'x')}));

    editor.Choose(std::nullopt);
    EXPECT_TRUE(editor.m_Chosen.isEmpty());
    editor.Choose(QStringLiteral("Enfermera"));
    EXPECT_EQ(editor.m_Chosen, QStringLiteral("Enfermera"));
}

TEST_P(ListsTest, PhrasesArePickedAddedAndDeletedByTheRowChosen)
{
    // Each Add appends a space and the phrase to m_Text. An empty phrase adds only the space but
    // still counts, and duplicates are kept, which makes 4 phrases.
    CPhraseEditor editor(&db_, kReportPhrases);
    editor.Reload();
    EXPECT_TRUE(editor.Phrases().empty());
    editor.Add(QStringLiteral("Normal ECG"));
    EXPECT_EQ(editor.m_Text, QStringLiteral(" Normal ECG"));
    editor.Add(QString());
    EXPECT_EQ(editor.m_Text, QStringLiteral(" Normal ECG "));
    editor.Add(QStringLiteral("Patient's effort"));
    editor.Add(QStringLiteral("Patient's effort"));
    ASSERT_EQ(editor.Phrases().size(), 4u);

    // Delete right after Add (or after opening) deletes nothing.
    editor.Delete();
    EXPECT_EQ(Count(QStringLiteral("Report")), 4);

    editor.Clear();
    // Index 3 is the second "Patient's effort". It is shown on index 2, the first entry with that
    // text, yet Delete removes row 3.
    EXPECT_EQ(editor.Choose(3), 2);  // shown on the first entry of that text
    EXPECT_EQ(editor.m_Text, QStringLiteral(" Patient's effort"));
    const int second = editor.Phrases()[3].id;
    editor.Delete();
    EXPECT_EQ(Count(QStringLiteral("Report")), 3);
    EXPECT_EQ(Count(QStringLiteral("Report"), QStringLiteral("id = ?"), {second}), 0);
    editor.Delete();  // the chosen flag is clear again
    EXPECT_EQ(Count(QStringLiteral("Report")), 3);

    // A phrase the column cannot hold is refused with its message; the text still takes it.
    const QString tooLong(251, u'p');
    editor.Clear();
    editor.Add(tooLong);
    EXPECT_EQ(Count(QStringLiteral("Report")), 3);
    EXPECT_EQ(messages_.messages, std::vector<QString>{QStringLiteral("CATCH REPORT")});
    EXPECT_EQ(editor.m_Text, QStringLiteral(" ") + tooLong);

    // Each list is its own table.
    CPhraseEditor medication(&db_, kMedicationPhrases);
    medication.Add(QStringLiteral("Atenolol 50 mg"));
    EXPECT_EQ(Count(QStringLiteral("Medication")), 1);
    EXPECT_EQ(Count(QStringLiteral("Report")), 3);
}

TEST_P(ListsTest, PhraseListViewIsMadeAgainOrItsMessageShown)
{
    Sql(QStringLiteral("INSERT INTO AditionalInfo (Information) VALUES ('Smoker')"));
    // Reload makes the dropped view again and reads the row without any message.
    Sql(QStringLiteral("DROP VIEW GetAditionalInfo"));
    CPhraseEditor editor(&db_, kAditionalInfoPhrases);
    editor.Reload();
    ASSERT_EQ(editor.Phrases().size(), 1u);
    EXPECT_TRUE(messages_.messages.empty());

    Sql(QStringLiteral("DROP VIEW GetMedication"));
    // A table standing in the view's name leaves the list empty and shows the message.
    Sql(QStringLiteral("CREATE TABLE GetMedication (x INTEGER)"));
    CPhraseEditor medication(&db_, kMedicationPhrases);
    medication.Reload();
    EXPECT_TRUE(medication.Phrases().empty());
    EXPECT_EQ(messages_.messages, std::vector<QString>{QStringLiteral("CatCH GetMedication")});
}

TEST_P(ListsTest, FindingsKeepTheCheckMarksOfEachStudy)
{
    const int study = Insert(QStringLiteral("INSERT INTO Estudios (tipo_estudio) VALUES (?)"), {1});
    CDB_Laudo laudo(&db_);
    TLaudoOptionSet none;
    // InsertOption returns the new id, and ids grow. The same name may be inserted twice into one
    // category.
    const int angina = laudo.InsertOption(QStringLiteral("Angina"), 0, 1, QString(), &none);
    const int dizzy = laudo.InsertOption(QStringLiteral("Patient's dizziness"), 1, 1, QString(), &none);
    laudo.InsertOption(QStringLiteral("Patient's dizziness"), 1, 1, QString(), &none);
    laudo.InsertOption(QStringLiteral("Flat"), 4, 1, QString(), nullptr);
    ASSERT_GT(angina, 0);
    ASSERT_GT(dizzy, angina);
    Sql(QStringLiteral("INSERT INTO LaudoOpciones (Nombre, categoria_id, tipo) VALUES ('Stray', 9, 1)"));

    TLaudoOptionSet set;
    laudo.LoadOptions(set, study, -1);
    EXPECT_EQ(set[0].size(), 1u);
    EXPECT_EQ(set[1].size(), 2u);
    EXPECT_EQ(set[4].size(), 1u);
    CLaudoCategoryEditor general(&set, &laudo, 0);
    CLaudoCategoryEditor critic(&set, &laudo, 1);
    EXPECT_FALSE(general.Checked(0));
    // Ticks Angina through the category-0 editor and adds an option through the category-1 editor,
    // both over the same set.
    general.SetChecked(0, TRUE);
    EXPECT_TRUE(critic.Add(QStringLiteral("Added")));
    ASSERT_TRUE(laudo.SaveStudyValues(set, study));
    // Five rows: the four options inserted through InsertOption plus Added. Saving a second time
    // adds none.
    ASSERT_TRUE(laudo.SaveStudyValues(set, study));  // saved again: the same rows
    EXPECT_EQ(laudo.CountStudyValues(study), 5);

    TLaudoOptionSet reread;
    laudo.LoadOptions(reread, study, -1);
    EXPECT_TRUE(CLaudoCategoryEditor(&reread, &laudo, 0).Checked(0));
    ASSERT_EQ(reread[1].size(), 3u);
    EXPECT_EQ(reread[1][2]->Name, QStringLiteral("Added"));
    EXPECT_EQ(reread[1][2]->tipo, 1);

    // Deleting a line removes every option of that name in its category.
    EXPECT_TRUE(CLaudoCategoryEditor(&reread, &laudo, 1).Delete(0));
    EXPECT_EQ(reread[1].size(), 1u);
    EXPECT_EQ(Count(QStringLiteral("LaudoOpciones"), QStringLiteral("Nombre = ?"), {QStringLiteral("Patient's dizziness")}), 0);

    // A study without an id gets no rows, and a refused value leaves the stored ones.
    EXPECT_FALSE(laudo.SaveStudyValues(reread, -1));
    EXPECT_EQ(Count(QStringLiteral("EstudioLaudo"), QStringLiteral("estudio_id = -1")), 0);
    reread[0][0]->Valor = QString(300, u'1');
    EXPECT_FALSE(laudo.SaveStudyValues(reread, study));
    EXPECT_EQ(laudo.CountStudyValues(study), 5);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_TRUE(messages_.messages[0].startsWith(QStringLiteral("InsertLaudoValue: ")));
}

TEST_P(ListsTest, InstitutionsAreWrittenAsTypedAndListedInOrder)
{
    CDB_Instituciones rs(&db_);
    TInstitutionData clinic;
    // The fifth text lands in telefono and the third in email.
    InstitutionTexts{QStringLiteral("St. Mary's"), QStringLiteral("1 Way"), QStringLiteral("m@x.org"),
                     QStringLiteral("1"), QStringLiteral("2")}
        .CopyTo(&clinic);
    EXPECT_EQ(rs.InsertInstitution(&clinic), TRUE);
    TInstitutionData other;
    other.nombre = QStringLiteral("Clínica Ángel");
    EXPECT_EQ(rs.InsertInstitution(&other), TRUE);

    CInstitutionList list;
    list.Load(&db_);
    // Sorted by name, "Clínica Ángel" comes first. Find matches "st. m" against the beginning,
    // ignoring case.
    ASSERT_EQ(list.Entries().Count(), 2);
    EXPECT_EQ(list.Entries().At(0).text, QStringLiteral("Clínica Ángel"));
    const int found = list.Find(QStringLiteral("st. m"));
    ASSERT_EQ(found, 1);
    TInstitutionData stored = list.Entries().At(found).data;
    EXPECT_EQ(stored.telefono, QStringLiteral("2"));
    EXPECT_EQ(stored.email, QStringLiteral("m@x.org"));

    stored.nombre = QStringLiteral("St. Mary's O'Hara");
    EXPECT_EQ(rs.UpdateInstitution(&stored), TRUE);
    list.Load(&db_);
    EXPECT_EQ(list.Entries().At(1).text, QStringLiteral("St. Mary's O'Hara"));
    // Deleting ID 0 still returns TRUE.
    TInstitutionData unsaved;  // ID 0 changes nothing
    EXPECT_EQ(rs.DeleteInstitution(&unsaved), TRUE);
    EXPECT_EQ(Count(QStringLiteral("Instituciones")), 2);
    EXPECT_EQ(rs.DeleteInstitution(&stored), TRUE);
    EXPECT_EQ(Count(QStringLiteral("Instituciones")), 1);

    InstitutionTexts texts;
    // Default texts pass. A 46-character email is over its limit of 45 and names control 1198 with
    // a formatted message.
    EXPECT_FALSE(texts.CheckLimits().has_value());
    texts.email = QString(46, u'e');
    ASSERT_TRUE(texts.CheckLimits().has_value());
    EXPECT_EQ(texts.CheckLimits()->controlId, 1198);
    EXPECT_EQ(texts.CheckLimits()->message, QStringLiteral("Please enter no more than 45 characters."));
}

TEST_P(ListsTest, ListReadThatFailsNamesItsStatement)
{
    // CASCADE lets the PostgreSQL drop take dependent objects with it.
    Sql(GetParam() == DatabaseEngine::SQLite ? QStringLiteral("DROP TABLE Profesiones")
                                             : QStringLiteral("DROP TABLE Profesiones CASCADE"));
    CPatientEditor editor(&db_);
    try {
        // Prepare reads the profession names, so the missing table throws, and the exception names
        // the statement.
        editor.Prepare(QDate(2024, 1, 1));
        FAIL() << "the read went through";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_strStatement, QStringLiteral("GetProfessionsNames"));
    }
}

// The same checks run on both engines.
INSTANTIATE_TEST_SUITE_P(Engines, ListsTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
