#pragma once
// The progress dialogs a test sees shown: their titles, whether they offer Cancel and the
// percentage each showed last.

#include "zave/widgets/progress_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPushButton>
#include <QString>

#include <vector>

namespace document_test {

class ProgressWatch : public QObject {
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    struct Shown {
        QString title;
        bool cancel = false;
        QString lastPercent;
    };
    std::vector<Shown> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = dynamic_cast<CProgressDlg*>(watched);
        if (!dialog)
            return false;
        if (event->type() == QEvent::Show)
            shown.push_back({dialog->windowTitle(), dialog->findChild<QPushButton*>() != nullptr, {}});
        else if (event->type() == QEvent::Hide && !shown.empty())
            shown.back().lastPercent = dialog->GetPercentText();
        return false;
    }
};

}  // namespace document_test
