/*
 * Bridges Qt and CMeasurementDlg in both directions. RunMeasurementDialog builds a modal QDialog
 * on the QApplication's thread, parented to the active window. Run lets the dialog initialise and
 * then either returns at once, if that ended it, or enters exec. Paint, key, mouse, tooltip, close
 * and timer events are turned into the dialog's On… calls. The dialog calls back through the
 * DialogHost overrides to set timers, repaint, retitle, copy a frame or end. ended_ and result_
 * record an ending, so later key and close events are no longer forwarded and the ending result is
 * returned.
 */
#include "measurement_window.h"

#include "zave/docview/wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QToolTip>

namespace zave::measure {

namespace {

class MeasurementWindow final : public QDialog, public CWnd, public DialogHost {
public:
    MeasurementWindow(CMeasurementDlg& dialog, QWidget* parent) : QDialog(parent), CWnd(this), dialog_(dialog)
    {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(kClientWidth, kClientHeight);
        // The frame covers the whole client area: nothing is erased before it is copied.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Together with WA_OpaquePaintEvent, this makes the dialog's OnPaint responsible for every
        // pixel of the window.
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
    }

    // Runs when RunMeasurementDialog returns, whether exec ran or initialisation had already ended
    // the dialog.
    ~MeasurementWindow() override { dialog_.OnDestroy(); }

    int Run()
    {
        dialog_.OnInitDialog(*this);
        // If OnInitDialog called EndDialog (print or close mode), exec would still show the window
        // and wait. So the stored result is returned without showing anything.
        if (ended_) {
            return result_;
        }
        return exec();
    }

    void SetDialogTimer(int id, int elapseMs) override { SetTimer(UINT_PTR(id), UINT(elapseMs)); }
    void KillDialogTimer(int id) override { KillTimer(UINT_PTR(id)); }
    void OnTimer(UINT_PTR id) override { dialog_.OnTimer(int(id)); }

    void Invalidate() override { update(); }

    void EndDialog(int result) override
    {
        // ended_ is set before done so any handler that runs during done already sees the dialog
        // as ended.
        ended_ = true;
        result_ = result;
        done(result);
    }

    void SetWindowText(const std::string& text) override { setWindowTitle(QString::fromStdString(text)); }

    void CopyToClipboard(const QImage& frame) override
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QGuiApplication::clipboard()->setImage(frame);
        QGuiApplication::restoreOverrideCursor();
    }

    // Enter, Escape and other QDialog accept/reject paths go through EndDialog, so ended_ and
    // result_ are kept for them as well.
    void accept() override { EndDialog(kResultAccepted); }
    void reject() override { EndDialog(kResultCancelled); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        dialog_.OnPaint(painter);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        DialogKey key = DialogKey::Other;
        // The keypad modifier separates keypad 3 from the top-row 3, which becomes Other.
        const bool keypad = event->modifiers() & Qt::KeypadModifier;
        switch (event->key()) {
        case Qt::Key_C: key = DialogKey::C; break;
        case Qt::Key_3: key = keypad ? DialogKey::Keypad3 : DialogKey::Other; break;
        case Qt::Key_F1: key = DialogKey::F1; break;
        case Qt::Key_P: key = DialogKey::P; break;
        default: break;
        }
        dialog_.OnKeyDown(key, event->modifiers() & Qt::ControlModifier);
        // If the dialog ended itself on this key, QDialog's own handling is skipped; otherwise
        // Escape could reach reject and overwrite the result with kResultCancelled.
        if (!ended_) {
            QDialog::keyPressEvent(event);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            dialog_.OnLButtonDown(at.x(), at.y());
        } else if (event->button() == Qt::RightButton) {
            dialog_.OnRButtonDown(at.x(), at.y());
        }
        QDialog::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            dialog_.OnLButtonUp(at.x(), at.y());
        } else if (event->button() == Qt::RightButton) {
            dialog_.OnRButtonUp(at.x(), at.y());
        }
        QDialog::mouseReleaseEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The window holds the mouse while a button is down; the dialog follows it only over
        // its own client area, as a window that does not capture the mouse would.
        const QPoint at = event->position().toPoint();
        // Positions outside the client area, such as a drag beyond the window edge, are not passed
        // on.
        if (rect().contains(at)) {
            dialog_.OnMouseMove(at.x(), at.y());
        }
        QDialog::mouseMoveEvent(event);
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const std::string text = dialog_.TooltipAt(help->pos().x(), help->pos().y());
            // An empty text means the point has no tooltip. The event still returns true, so
            // QDialog shows no tooltip of its own.
            if (text.empty()) {
                QToolTip::hideText();
                event->ignore();
            } else {
                QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
            }
            return true;
        }
        return QDialog::event(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        // Every close is accepted. Only a close that comes while the dialog has not ended goes to
        // OnClose, which decides how to end.
        if (!ended_) {
            dialog_.OnClose();
        }
    }

private:
    CMeasurementDlg& dialog_;
    bool ended_ = false;
    // Returned by Run if the dialog ended during initialisation.
    int result_ = kResultCancelled;
};

}  // namespace

bool IsPrintableScreenCode(int screenCode)
{
    return screenCode >= 0 && screenCode <= 3;
}

int RunMeasurementDialog(CMeasurementDlg& dialog)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets can only be made in a QApplication on its own thread. A bare QCoreApplication, no
    // application or another thread gives kResultNoWindow without touching the dialog.
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        return kResultNoWindow;
    }
    // The active window may be null, in which case the dialog has no parent.
    MeasurementWindow window(dialog, QApplication::activeWindow());
    return window.Run();
}

}  // namespace zave::measure
