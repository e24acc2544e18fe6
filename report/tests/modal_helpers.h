#pragma once
// Acts on a modal window from inside its own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace zave::report::fixtures {

// Runs the action on each modal window the application waits on, until it returns true.
class WhenModal {
public:
    explicit WhenModal(std::function<bool(QWidget*)> action) : action_(std::move(action))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != last_) {
                // A window made later may take the address of one that is gone.
                last_ = modal;
                QObject::connect(modal, &QObject::destroyed, &timer_, [this, modal] {
                    if (last_ == modal)
                        last_ = nullptr;
                });
                if (action_(modal))
                    timer_.stop();
            }
        });
        timer_.start(5);
    }

private:
    std::function<bool(QWidget*)> action_;
    QWidget* last_ = nullptr;
    QTimer timer_;
};

}  // namespace zave::report::fixtures
