#pragma once
// Acts on a modal dialog from inside its own event loop.

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace zave::testing {

// Runs the action once on the modal dialog as soon as it waits for the user.
class WhenModal {
public:
    explicit WhenModal(std::function<void(QDialog*)> action) : action_(std::move(action))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                timer_.stop();
                ++runs;
                action_(modal);
            }
        });
        timer_.start(5);
    }
    int runs = 0;

private:
    std::function<void(QDialog*)> action_;
    QTimer timer_;
};

}  // namespace zave::testing
