/*
 * Gives each exercise dialog test a fresh start and shared helpers. SetUp resets the registry,
 * opens the general settings key and installs the English resource library, and TearDown undoes
 * these in reverse order. MessageBoxes records each box and answers from its queue, or IDOK once
 * the queue is empty. WhenModal polls every 10 ms for a visible modal dialog other than the opener
 * and drives it once.
 */
#include "ui_fixture.h"

#include "zave/core/settings.h"
#include "zave/docview/app.h"
#include "zave/resources.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include <memory>

namespace exercise_ui_test {

void UiTest::SetUp()
{
    zave::registry::ResetForTests();
    ASSERT_EQ(settings.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    auto english = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
    ASSERT_NE(english.library, nullptr) << english.error;
    zave::resources::SetResourceLibrary(english.library);
}

void UiTest::TearDown()
{
    zave::resources::SetResourceLibrary(nullptr);
    settings.Close();
    zave::registry::ResetForTests();
}

void UiTest::SetDword(const char* name, DWORD value)
{
    ASSERT_EQ(settings.SetDWORDValue(name, value), ERROR_SUCCESS) << name;
}

zave::exercise::ui::MessageBoxFn MessageBoxes::Fn()
{
    // Captures this, so the MessageBoxes object must outlive the returned function and any editor
    // that holds it.
    return [this](const std::string& text, UINT type) {
        shown.emplace_back(text, type);
        if (answers_.empty())
            return IDOK;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    };
}

void FakeEditorHost::SaveProtocols()
{
    ++saves;
    zave::exercise::WriteErgoProtocols(file_, protocols);
}

void WhenModal(std::function<void(QDialog*)> drive, QDialog* opener)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, opener, drive = std::move(drive)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == opener || !dialog->isVisible())
            return;
        // Stopping the timer first keeps the poll from firing again while drive runs, even if
        // drive enters the dialog's own event loop; processEvents lets the dialog finish showing
        // before it is driven.
        timer->stop();
        timer->deleteLater();
        QApplication::processEvents();
        drive(dialog);
    });
    timer->start();
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

std::filesystem::path GrabToPng(QWidget* widget, const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR) / (name + ".png");
    widget->grab().save(QString::fromStdString(path.string()));
    return path;
}

}  // namespace exercise_ui_test
