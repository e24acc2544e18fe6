// The form on screen (offscreen): opened on hand-made exchange files, looked at, typed into and
// closed, with the findings file checked afterwards.

#include "zave/lodamir/frm_stress.h"

#include "fixtures.h"
#include "modal_helpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace zave::report;
using namespace zave::report::fixtures;

#if defined(__SANITIZE_THREAD__)
// Qt converts large images on threads of its own, with locks that an uninstrumented Qt does not
// show to the race detector.
extern "C" const char* __tsan_default_suppressions()
{
    // Builds that use the thread sanitizer read this list when they start, and it keeps the
    // sanitizer from reporting races found inside the Qt core and GUI libraries.
    return "race:libQt6Core.so.6\nrace:libQt6Gui.so.6\n";
}
#endif

namespace {

// A missing control is recorded with EXPECT rather than ASSERT, because gtest allows ASSERT only
// in functions that return void. The caller then gets nullptr back.
template <class T>
T* Find(QWidget* form, const char* name)
{
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Grabs the form as it is shown at that moment and writes the image under the test output folder.
// QImage::save picks the image format from the name's suffix, and the check fails if the grab is
// empty or the write fails.
void SavePicture(QWidget* form, const QString& name)
{
    const QImage picture = form->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QStringLiteral(LODAMIR_TEST_OUTPUT_DIR "/") + name));
}

}  // namespace

// The form runs modally, so every action takes place inside the WhenModal callback, and the
// findings and config files are checked only after Run returns.
TEST(FrmStress, OpensFilledAndSavesWhatIsTyped)
{
    EditorFolder folder;
    folder.WriteExchange(ExchangeFile("si", 0));
    folder.WriteTrend(LongTrendFile());
    // The two CRLF lines of this file become the two entries of cb_Conclusion. Index 1 is "T.E.
    // NORMAL", which the findings file later stores as Conclusion0.
    WriteBytes(folder.paths.reportFolder / "conclusao.box", "T.E. INCONCLUSIVO\r\nT.E. NORMAL\r\n");

    TFrmStress form(folder.paths);
    bool acted = false;
    // Any other modal window is skipped by returning false, so the timer keeps polling. Returning
    // true at the end stops the timer.
    WhenModal whenModal([&](QWidget* modal) {
        if (modal != &form)
            return false;
        acted = true;
        // Leaving any maximised state lets the resize take effect, so every picture comes out at
        // the same size.
        form.setWindowState(Qt::WindowNoState);
        form.resize(1005, 712);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Report Generator"));
        EXPECT_EQ(Find<QLabel>(&form, "lb_NomePacienteErgo")->text(), QStringLiteral("João da Silva"));
        EXPECT_EQ(Find<QLabel>(&form, "lb_IMCErgo")->text(), QStringLiteral("22.86 kg/m²"));
        auto* pages = Find<QTabWidget>(&form, "PageControl1");
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_EQ(pages->tabText(3), QStringLiteral("Stress Test Analysis"));

        // Type the findings, pick a phrase, tick a print flag, choose an ST direction.
        Find<QPlainTextEdit>(&form, "dbm_Motivo")->setPlainText(QStringLiteral("Dor torácica aos esforços"));
        auto* conclusion = Find<PhraseComboBox>(&form, "cb_Conclusion");
        conclusion->showPopup();
        conclusion->hidePopup();
        // Two entries, one for each line of conclusao.box.
        EXPECT_EQ(conclusion->count(), 2);
        // Emitting activated imitates a user's choice; setCurrentIndex alone would not emit this
        // signal.
        emit conclusion->activated(1);
        // The two print boxes clicked here give PrintPA=1 and PrintST=1 in the config file. The
        // horizontal ST button gives Analisis_ST=Horizontal.
        Find<QCheckBox>(&form, "cb_Print_PA")->click();
        Find<QAbstractButton>(&form, "sbConca_Y_Horizontal")->click();
        Find<QCheckBox>(&form, "cb_Print_ST")->click();
        auto* maxima = Find<QSpinBox>(&form, "se_FC_Maxima");
        // Lowering the maximum heart rate by five steps makes the form recompute the percentage
        // reached, which must then read 94.
        maxima->stepBy(-5);
        EXPECT_EQ(Find<QLineEdit>(&form, "dbe_PorcFC_Alcanzada")->text(), QStringLiteral("94"));

        const char* pictures[] = {"report_historico.png", "report_pa.png", "report_ecg.png", "report_analise.png",
                                  "report_conclusiones.png"};
        // The picture names are listed in tab order, so tab i is saved under pictures[i].
        for (int page = 0; page < 5; ++page) {
            pages->setCurrentIndex(page);
            SavePicture(&form, QString::fromLatin1(pictures[page]));
        }
        // sp_Next saves the findings and ends Run.
        Find<QAbstractButton>(&form, "sp_Next")->click();
        return true;
    });
    form.Run();
    // Proves that the checks inside the callback actually ran, and did not just go unvisited.
    EXPECT_TRUE(acted);

    CProfileFile findings(folder.Findings("17"));
    ASSERT_TRUE(findings.Load());
    EXPECT_EQ(findings.ReadString("Laudo", "Save"), QStringLiteral("Yes"));
    EXPECT_EQ(findings.ReadString("Laudo", "n_Motivos"), QStringLiteral("1"));
    EXPECT_EQ(findings.ReadString("Laudo", "Motivo0"), QStringLiteral("Dor torácica aos esforços"));
    EXPECT_EQ(findings.ReadString("Laudo", "n_Conclusion"), QStringLiteral("1"));
    EXPECT_EQ(findings.ReadString("Laudo", "Conclusion0"), QStringLiteral("T.E. NORMAL"));
    EXPECT_EQ(findings.ReadString("Laudo", "Variacion_PA0"), QStringLiteral("Before test (Basal): 120/80"));
    EXPECT_EQ(findings.ReadString("Laudo", "Analisis_ST"), QStringLiteral("Horizontal"));
    // A key that was never written reads back as an empty string.
    EXPECT_EQ(findings.ReadString("Laudo", "Comportamiento_FC0"), QString());
    // The raw bytes show the accented letters stored as single bytes, with the line ending in
    // CRLF.
    EXPECT_NE(ReadBytes(folder.Findings("17")).find("Motivo0=Dor tor\xe1" "cica aos esfor\xe7os\r\n"), std::string::npos);
    // The whole config file is compared: the two ticked flags are 1, the other three are written
    // as 0, and their order is fixed.
    EXPECT_EQ(ReadBytes(folder.paths.configFile),
              "[Config]\r\nPrintPA=1\r\nPrintFC=0\r\nPrintCapacidadFisica=0\r\nPrintST=1\r\nPrint_T=0\r\n");
}

// No exchange file is written. The message box comes first: its text is kept and it is accepted,
// with false returned so polling goes on. The form closes with close(), not sp_Next, and no
// findings folder may appear.
TEST(FrmStress, AMissingExchangeFileIsSaidAndTheFormStillCloses)
{
    EditorFolder folder;
    TFrmStress form(folder.paths);
    QString said;
    WhenModal whenModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            said = box->text();
            box->accept();
            return false;
        }
        if (modal == &form) {
            SavePicture(&form, QStringLiteral("report_no_exchange.png"));
            form.close();
            return true;
        }
        return false;
    });
    form.Run();
    EXPECT_TRUE(said.contains(QStringLiteral("was not found"))) << said.toStdString();
    EXPECT_FALSE(std::filesystem::exists(folder.paths.findingsFolder));
}

// The form is shown without Run, so the test sends events itself, and FormShow is called by hand
// after show().
TEST(FrmStress, HoveringEmphasisesOneButtonOfItsGroup)
{
    EditorFolder folder;
    folder.WriteExchange(ExchangeFile("si", 2));
    folder.WriteTrend(TrendFile());
    TFrmStress form(folder.paths);
    form.show();
    form.FormShow();
    auto* weak = Find<QAbstractButton>(&form, "sb_Fraca");
    auto* good = Find<QAbstractButton>(&form, "sb_Boa");
    // sendEvent delivers the event at once, so the font can be checked on the very next line. The
    // same Enter event is reused for each button.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(weak, &enter);
    EXPECT_TRUE(weak->font().bold());
    QApplication::sendEvent(good, &enter);
    // Only one button of the group is bold: entering sb_Boa turns sb_Fraca regular again.
    EXPECT_FALSE(weak->font().bold());
    EXPECT_TRUE(good->font().bold());
    EXPECT_EQ(good->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    // Over a memo of group 2 the group's buttons turn regular.
    auto* include = Find<QAbstractButton>(&form, "sbIncluirComportamentoPA");
    QApplication::sendEvent(include, &enter);
    EXPECT_TRUE(include->font().bold());
    // Mouse events of a QPlainTextEdit arrive at its viewport, so the move is sent there. Only
    // group 2's emphasis is cleared, which is why sb_Boa stays bold.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Find<QPlainTextEdit>(&form, "dbm_ComportamientoPA")->viewport(), &move);
    EXPECT_FALSE(include->font().bold());
    EXPECT_TRUE(good->font().bold());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Laudo"));
    // The look: light group boxes and spin fields, white memos.
    auto* spin = Find<QSpinBox>(&form, "se_PASMaxima");
    const QImage spinPicture = spin->grab().toImage();
    // Reads a pixel near the right end of the painted spin field, so the colour actually drawn is
    // checked, not just the palette.
    EXPECT_EQ(spinPicture.pixelColor(spin->width() - 24, spin->height() / 2), QColor(235, 235, 210));
    EXPECT_EQ(Find<QGroupBox>(&form, "gb_AnalisisST")->palette().color(QPalette::Window), QColor(235, 235, 210));
    EXPECT_EQ(Find<QPlainTextEdit>(&form, "dbm_Arritmias")->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(Find<QLabel>(&form, "lb_SexoErgo")->text(), QStringLiteral("Masculino"));
    form.close();
}

// A click on the form's capacity button reaches the rules as the physician's choice, even on
// the class the opening preselected, and the findings file says it was written in.
TEST(FrmStress, AClassClickedOnTheFormMarksTheFindingsWritten)
{
    EditorFolder folder;
    folder.WriteExchange(ExchangeFile("si", 0));
    folder.WriteTrend(TrendFile());
    TFrmStress form(folder.paths);
    form.show();
    form.FormShow();
    // Straight after opening, nothing counts as written in by the physician.
    EXPECT_FALSE(form.Report().WrittenIn());
    auto* good = Find<QAbstractButton>(&form, "sb_Boa");
    // Fails here unless sb_Boa is the class that opening preselected, so the click below always
    // lands on that preselected class.
    ASSERT_EQ(good->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    good->click();
    EXPECT_TRUE(form.Report().WrittenIn());
    form.close();

    CProfileFile findings(folder.Findings("17"));
    ASSERT_TRUE(findings.Load());
    EXPECT_EQ(findings.Find("Laudo", "Written"), QStringLiteral("Yes"));
    // Even with no memo lines, the file is no longer taken as having no findings.
    EXPECT_FALSE(NoFindingWritten(findings, MemoLines{}));
}

// A class the saved findings name shows chosen when the form opens again, in place of the one
// the oxygen consumption gives; a line typed then writes its own group of the file, the class
// beside it, and the capacity sentence, which a workstation prints, as the form composes it now.
TEST(FrmStress, ASavedClassShowsChosenAndALineTypedLeavesIt)
{
    EditorFolder folder;
    folder.WriteExchange(ExchangeFile("si", 0));
    folder.WriteTrend(TrendFile());
    // One zero count for each findings group. This lets the saved file look complete without
    // holding any lines.
    std::string counts;
    for (const FindingsGroup& group : FindingsGroups())
        counts += std::string(group.countKey) + "=0\r\n";
    const std::string sentence = "Capacidad_Fisica=Weak. O2 consumption: 10.5 METs. IMC: 22.86.\r\nWritten=Yes\r\n";
    WriteBytes(folder.Findings("17"), "[Laudo]\r\nSave=Yes\r\n" + counts + sentence);
    TFrmStress form(folder.paths);
    form.show();
    form.FormShow();
    const auto colour = [&form](const char* name) {
        return Find<QAbstractButton>(&form, name)->palette().color(QPalette::ButtonText);
    };
    // The saved "Weak" sentence wins over the class the oxygen consumption would give, so sb_Fraca
    // is marked and sb_Boa is not.
    EXPECT_EQ(colour("sb_Fraca"), QColor(255, 0, 0));
    EXPECT_EQ(colour("sb_Boa"), QColor(Qt::black));
    form.setWindowState(Qt::WindowNoState);
    form.resize(1005, 712);
    // Tab 3 is the page titled "Stress Test Analysis".
    Find<QTabWidget>(&form, "PageControl1")->setCurrentIndex(3);
    SavePicture(&form, QStringLiteral("report_saved_class.png"));
    Find<QPlainTextEdit>(&form, "dbm_Conclusion")->setPlainText(QStringLiteral("Exercise test negative for ischaemia"));
    form.close();

    // Findings saved before the class a person chose was kept beside them get it as they change.
    std::string expected = "[Laudo]\r\nSave=Yes\r\n" + counts +
                           "Capacidad_Fisica=Weak. O2 consumption: 10.5 METs. BMI: 22.86 kg/m\xB2.\r\nWritten=Yes\r\n"
                           "Conclusion0=Exercise test negative for ischaemia\r\nEleccion_Capacidad=2\r\n"
                           "Escrita_Capacidad=2\r\n";
    // The count is changed in place: "n_Conclusion=0" is 14 characters, and it becomes
    // "n_Conclusion=1". Existing lines keep their position, the capacity sentence is replaced in
    // its own line, and new keys go to the end of the section.
    expected.replace(expected.find("n_Conclusion=0"), 14, "n_Conclusion=1");
    EXPECT_EQ(ReadBytes(folder.Findings("17")), expected);
}

// A file sits where the findings folder should be, so saving fails each time. The first box is
// answered No, which keeps the form open. When the form becomes modal again, sp_Next is clicked a
// second time, and the second box is answered Yes, which lets the form close.
TEST(FrmStress, AFindingsFileThatCannotBeWrittenKeepsTheFormOpenUntilTheUserLetsItGo)
{
    EditorFolder folder;
    folder.WriteExchange(ExchangeFile("si", 0));
    folder.WriteTrend(TrendFile());
    // A file where the findings folder should be.
    WriteBytes(folder.paths.findingsFolder, "not a folder");
    TFrmStress form(folder.paths);
    int boxes = 0;
    int formTurns = 0;
    QString said;
    WhenModal whenModal([&](QWidget* modal) {
        // Clicks are queued: a click that opens a message box must not block this timer.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            said = box->text();
            // The first box gets No and the second gets Yes.
            QAbstractButton* answer = box->button(++boxes == 1 ? QMessageBox::No : QMessageBox::Yes);
            QMetaObject::invokeMethod(answer, &QAbstractButton::click, Qt::QueuedConnection);
            // True on the second box stops the timer, and the form then closes so Run returns.
            return boxes == 2;
        }
        // This runs again once the box is gone, because WhenModal only skips the window it acted
        // on last. That is how formTurns reaches 2.
        if (modal == &form) {
            ++formTurns;
            QMetaObject::invokeMethod(Find<QAbstractButton>(&form, "sp_Next"), &QAbstractButton::click,
                                      Qt::QueuedConnection);
        }
        return false;
    });
    form.Run();
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(formTurns, 2);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Unable to write to "))) << said.toStdString();
    // The failed saves leave the blocking file's bytes untouched.
    EXPECT_EQ(ReadBytes(folder.paths.findingsFolder), "not a folder");
}
