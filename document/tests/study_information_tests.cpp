// Study > Study Information as the user runs it on a stored study: what the dialog takes and
// refuses, in each language, what the study and its paper then hold, and an OK that changes
// nothing; and the one height the paper and the files handed to other programs carry.
#include "study_save_fixture.h"

#include "zave/analysis/ptv_ctrl_xml.h"
#include "zave/database/laudo_exchange.h"
#include "zave/docview/wnd.h"
#include "zave/resources.h"
#include "zave/testing/document/printed_page.h"
#include "zave/testing/when_modal.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace document_test {
namespace {

using zave::docview::FindControl;

constexpr int kHeightBox = 1630, kWeightBox = 1631, kReferringBox = 1632;

class StudyInformationTest : public StudySaveFixture {
protected:
    // A stored test of 70 s, unchanged since its save, with these values as New Study hands them.
    void StoreStudy(const char* height, const char* weight)
    {
        SaveDocument& doc = Doc();
        doc.actors.patientId = AddPatient();
        doc.actors.height = height;
        doc.actors.weight = weight;
        NewStudy();
        RecordATest();
        ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
        ASSERT_FALSE(doc.IsModified());
        app.messages.clear();
    }
    // Study > Study Information, the texts typed into its boxes (none: left as the dialog opens)
    // and OK pressed; a dialog OK leaves open is cancelled. The box that has the focus then, or
    // 0 where OK closed the dialog. `opened` gets the boxes' height and weight as it opened.
    int StudyInformation(const char* height = nullptr, const char* weight = nullptr, const char* referring = nullptr)
    {
        int focused = 0;
        zave::testing::WhenModal typing([&](QDialog* dialog) {
            auto* heightBox = FindControl<QLineEdit>(dialog, kHeightBox);
            auto* weightBox = FindControl<QLineEdit>(dialog, kWeightBox);
            auto* referringBox = FindControl<QLineEdit>(dialog, kReferringBox);
            opened = {heightBox->text().toStdString(), weightBox->text().toStdString()};
            if (height)
                heightBox->setText(QString::fromUtf8(height));
            if (weight)
                weightBox->setText(QString::fromUtf8(weight));
            if (referring)
                referringBox->setText(QString::fromUtf8(referring));
            FindControl<QPushButton>(dialog, IDOK)->click();
            if (!dialog->isVisible())
                return;
            const QWidget* focus = dialog->focusWidget();
            focused = focus == heightBox ? kHeightBox : focus == weightBox ? kWeightBox
                                                    : focus == referringBox ? kReferringBox : -1;
            FindControl<QPushButton>(dialog, IDCANCEL)->click();
        });
        EXPECT_TRUE(Doc().OnCmdMsg(CMervaneDoc::kStudyInformationCommand, CommandPhase::Execute, nullptr));
        EXPECT_EQ(typing.runs, 1);
        return focused;
    }
    // The value of the "Weight / Height:" line of the report's first page, in the language shown.
    std::string PrintedWeightAndHeight()
    {
        zave::print::PrintStudy& study = Doc().GetPrintStudy();
        zave::print::TPrintJobState& job = study.GetPrintJobState();
        job.flags = {};
        job.flags.PrintByComposer = job.flags.PrintReportJob = true;
        zave::print::PrintRun run(study);
        EXPECT_GE(run.Begin(RECT{0, 0, 21000, -29700}), 1);
        zave::draw::Recorder recorder(zave::draw::Recorder::Printer(254));
        PrintPageOn(recorder, run);
        // The label and its value, each after a margin of spaces.
        std::vector<std::string> texts = recorder.Texts();
        for (std::string& text : texts)
            text.erase(0, text.find_first_not_of(' '));
        const auto label = std::find(texts.begin(), texts.end(), FormatResourceString(2221));
        EXPECT_NE(label, texts.end()) << "no weight and height line";
        return label == texts.end() || label + 1 == texts.end() ? "?" : *(label + 1);
    }

    // Runs `run` in English, Spanish and Portuguese (0, 1, 2), and sets the language back.
    void InEachLanguage(const std::function<void(std::size_t language)>& run)
    {
        const auto before = zave::resources::GetResourceLibrary();
        const char* const libraries[] = {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"};
        for (std::size_t language = 0; language < std::size(libraries); ++language) {
            SCOPED_TRACE(libraries[language]);
            const auto loaded = zave::resources::LoadLanguageLibrary(libraries[language]);
            ASSERT_TRUE(loaded.library) << loaded.error;
            zave::resources::SetResourceLibrary(loaded.library);
            run(language);
        }
        zave::resources::SetResourceLibrary(before);
    }

    std::pair<std::string, std::string> opened;
};

// "72 kg", "64kg", "1.70 m", "1,70 m" and the units' other usual spellings ("72 Kg.", "1.70
// metros") are the numbers typed; a text that is no number ("1.7O") is told as such, with the unit
// and an example, and a number in another unit ("170 cm", "72 lb", a weight's unit in the height
// box) that the box takes metres or kilograms; 0, as any value no person has, is refused with the
// unit and the value as the paper prints it; an empty box leaves the value unknown. A referring
// physician longer than the study keeps is refused naming the box. A refused value keeps the
// dialog open at its box and the study as it was, in every language.
TEST_P(StudyInformationTest, TypedHeightsAndWeightsAreTakenWithTheirUnitAndRefusedInEveryLanguage)
{
    StoreStudy("1.7", "72");
    const std::string longest(255, 'n'), tooLong(300, 'n');
    // 255 characters beyond the Basic Multilingual Plane: 510 UTF-16 units, 1020 bytes.
    std::string faces;
    for (int i = 0; i < 255; ++i)
        faces += "\xF0\x9F\x98\x80";
    const struct {
        const char *height, *weight;
        int refused;                      // the box left open for its correction; 0: OK took both
        std::array<const char*, 3> told;  // in English, Spanish and Portuguese
        const char* printed;              // the paper's weight and height then
        const char* referring = nullptr;  // typed into its box; none: left as it opened, empty
    } cases[] = {
        {"1.70 m", "72 kg", 0, {}, "72.0kg / 1.70 m"},
        {"1,70 m", "64kg", 0, {}, "64.0kg / 1.70 m"},
        {"1,8", "80,5", 0, {}, "80.5kg / 1.80 m"},
        {"1.82 metros", "81 kilos", 0, {}, "81.0kg / 1.82 m"},
        {"1.64 mts", "58 kgs", 0, {}, "58.0kg / 1.64 m"},
        {"1,76 mt", "72,5 Kg.", 0, {}, "72.5kg / 1.76 m"},
        {"1.70 mtrs", "72 Kgr", 0, {}, "72.0kg / 1.70 m"},
        {"", "", 0, {}, ""},
        {"abc", "72", kHeightBox,
         {"The height is a number of metres, for example 1.70: \"abc\" is not a number. Correct the height to keep it.",
          "La altura es un número de metros, por ejemplo 1.70: \"abc\" no es un número. Corrija la altura para "
          "guardarla.",
          "A altura é um número de metros, por exemplo 1.70: \"abc\" não é um número. Corrija a altura para guardá-la."},
         "72.0kg / 1.70 m"},
        {"1.7O", "72", kHeightBox,
         {"The height is a number of metres, for example 1.70: \"1.7O\" is not a number. Correct the height to keep "
          "it.",
          "La altura es un número de metros, por ejemplo 1.70: \"1.7O\" no es un número. Corrija la altura para "
          "guardarla.",
          "A altura é um número de metros, por exemplo 1.70: \"1.7O\" não é um número. Corrija a altura para "
          "guardá-la."},
         "72.0kg / 1.70 m"},
        {"1.70", "setenta", kWeightBox,
         {"The weight is a number of kilograms, for example 72: \"setenta\" is not a number. Correct the weight to "
          "keep it.",
          "El peso es un número de kilogramos, por ejemplo 72: \"setenta\" no es un número. Corrija el peso para "
          "guardarlo.",
          "O peso é um número de quilogramas, por exemplo 72: \"setenta\" não é um número. Corrija o peso para "
          "guardá-lo."},
         "72.0kg / 1.70 m"},
        {"170 cm", "72", kHeightBox,
         {"The height is in metres, for example 1.70: \"170 cm\" is in another unit. Type the height in metres to "
          "keep it.",
          "La altura se indica en metros, por ejemplo 1.70: \"170 cm\" está en otra unidad. Escriba la altura en "
          "metros para guardarla.",
          "A altura é indicada em metros, por exemplo 1.70: \"170 cm\" está em outra unidade. Digite a altura em "
          "metros para guardá-la."},
         "72.0kg / 1.70 m"},
        {"72 kg", "72", kHeightBox,
         {"The height is in metres, for example 1.70: \"72 kg\" is in another unit. Type the height in metres to "
          "keep it.",
          "La altura se indica en metros, por ejemplo 1.70: \"72 kg\" está en otra unidad. Escriba la altura en "
          "metros para guardarla.",
          "A altura é indicada em metros, por exemplo 1.70: \"72 kg\" está em outra unidade. Digite a altura em "
          "metros para guardá-la."},
         "72.0kg / 1.70 m"},
        {"1.70", "72 lb", kWeightBox,
         {"The weight is in kilograms, for example 72: \"72 lb\" is in another unit. Type the weight in kilograms "
          "to keep it.",
          "El peso se indica en kilogramos, por ejemplo 72: \"72 lb\" está en otra unidad. Escriba el peso en "
          "kilogramos para guardarlo.",
          "O peso é indicado em quilogramas, por exemplo 72: \"72 lb\" está em outra unidade. Digite o peso em "
          "quilogramas para guardá-lo."},
         "72.0kg / 1.70 m"},
        {"0", "80", kHeightBox,
         {"The height is in metres, for example 1.70: no person is 0.00 m tall. Correct the height to keep it.",
          "La altura se indica en metros, por ejemplo 1.70: ninguna persona mide 0.00 m. Corrija la altura para "
          "guardarla.",
          "A altura é indicada em metros, por exemplo 1.70: nenhuma pessoa mede 0.00 m. Corrija a altura para "
          "guardá-la."},
         "72.0kg / 1.70 m"},
        {"0,2", "80", kHeightBox,
         {"The height is in metres, for example 1.70: no person is 0.20 m tall. Correct the height to keep it.",
          "La altura se indica en metros, por ejemplo 1.70: ninguna persona mide 0.20 m. Corrija la altura para "
          "guardarla.",
          "A altura é indicada em metros, por exemplo 1.70: nenhuma pessoa mede 0.20 m. Corrija a altura para "
          "guardá-la."},
         "72.0kg / 1.70 m"},
        {"1.80", "0 kg", kWeightBox,
         {"The weight is in kilograms: no person weighs 0.0 kg. Correct the weight to keep it.",
          "El peso se indica en kilogramos: ninguna persona pesa 0.0 kg. Corrija el peso para guardarlo.",
          "O peso é indicado em quilogramas: nenhuma pessoa pesa 0.0 kg. Corrija o peso para guardá-lo."},
         "72.0kg / 1.70 m"},
        {"170", "72", kHeightBox,
         {"The height is in metres, for example 1.70: no person is 170.00 m tall. Correct the height to keep it.",
          "La altura se indica en metros, por ejemplo 1.70: ninguna persona mide 170.00 m. Corrija la altura para "
          "guardarla.",
          "A altura é indicada em metros, por exemplo 1.70: nenhuma pessoa mede 170.00 m. Corrija a altura para "
          "guardá-la."},
         "72.0kg / 1.70 m"},
        {"1.80", "80", 0, {}, "80.0kg / 1.80 m", longest.c_str()},
        {"1.80", "80", 0, {}, "80.0kg / 1.80 m", faces.c_str()},
        {"1.80", "80", kReferringBox,
         {"Referring physician holds at most 255 characters; the text typed has 300. Shorten it to keep it.",
          "Solicitante admite como máximo 255 caracteres; el texto escrito tiene 300. Acórtelo para guardarlo.",
          "Solicitante admite no máximo 255 caracteres; o texto digitado tem 300. Encurte-o para guardá-lo."},
         "72.0kg / 1.70 m", tooLong.c_str()},
    };
    InEachLanguage([&](std::size_t language) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("\"") + c.height + "\", \"" + c.weight + "\"" +
                         (c.referring ? ", a referring physician of " + std::to_string(strlen(c.referring)) : ""));
            Doc().TakeStudyInformation("1.7", "72", "");
            app.messages.clear();
            EXPECT_EQ(StudyInformation(c.height, c.weight, c.referring), c.refused);
            const std::vector<std::string> told = c.refused ? std::vector<std::string>{c.told[language]}
                                                            : std::vector<std::string>{};
            EXPECT_EQ(app.messages, told);
            EXPECT_EQ(PrintedWeightAndHeight(), c.printed);
            EXPECT_EQ(Doc().GetReferringPhysician(), c.referring && !c.refused ? c.referring : "");
        }
    });
}

// The dialog shows the weight and height the study stores as the paper prints them, in every
// language ("72.0", "1.70"), and a height with more decimals than the paper prints whole. OK with
// nothing changed leaves the study unchanged: nothing is asked as it goes. A study stored without
// a height or weight opens with empty boxes, which OK takes as they are.
TEST_P(StudyInformationTest, OkWithNothingChangedLeavesTheStudyUnchanged)
{
    const struct {
        const char *height, *weight;
        std::pair<std::string, std::string> opened;
    } studies[] = {{"1.7", "72", {"1.70", "72.0"}}, {"1.755", "80.5", {"1.755", "80.5"}}, {"", "0", {"", ""}}};
    for (const auto& study : studies) {
        SCOPED_TRACE(std::string(study.height) + " m, " + study.weight + " kg");
        StoreStudy(study.height, study.weight);
        InEachLanguage([&](std::size_t) {
            EXPECT_EQ(StudyInformation(), 0);
            EXPECT_EQ(opened, study.opened);
            EXPECT_FALSE(Doc().IsModified());
            EXPECT_TRUE(Doc().SaveModified());
            EXPECT_EQ(app.messages, std::vector<std::string>{});
        });
    }
}

// The paper, the report editor's exchange file and the late-potential header carry one height
// text, in metres with two decimals, for the study as Open Study reads it back from the database.
TEST_P(StudyInformationTest, ThePaperAndTheFilesCarryOneHeightText)
{
    RegisterSampler();
    const struct {
        const char* typed;  // as New Study hands it
        const char *printed, *exchanged, *header;
    } cases[] = {
        {"1.7", "72.0kg / 1.70 m", "altura=1.70\r\n", "<Height>1.70</Height>"},
        {"1.755", "72.0kg / 1.75 m", "altura=1.75\r\n", "<Height>1.75</Height>"},
        {"", "72.0kg / ...", "altura=0\r\n", "<Height>0</Height>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        StoreStudy(c.typed, "72");
        SaveDocument& doc = Doc();
        const int id = doc.GetStudyId();
        doc.openWithServer = true;
        OpenStored(id);
        doc.openWithServer = false;
        EXPECT_EQ(PrintedWeightAndHeight(), c.printed);
        doc.WriteLaudoFile(TRUE);
        EXPECT_NE(FileBytes(LaudoExchangePaths::FromSettings().exchange).find(c.exchanged), std::string::npos);
        const std::filesystem::path header = root.path() / "Header.xml";
        CPtvCtrlXml ptv;
        ASSERT_TRUE(ptv.WriteHeader(header.string(), doc.GetPtvHeaderValues()));
        EXPECT_NE(FileBytes(header).find(c.header), std::string::npos) << FileBytes(header);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudyInformationTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test
