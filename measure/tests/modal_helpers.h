#pragma once
// Test helpers that act on a modal dialog from inside its own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace zave::measure::fixtures {

// Runs the action once on the modal dialog as soon as it waits for the user.
class WhenModal {
public:
    explicit WhenModal(std::function<void(QWidget*)> action) : action_(std::move(action))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer_.stop();
                action_(modal);
            }
        });
        timer_.start(5);
    }

private:
    std::function<void(QWidget*)> action_;
    QTimer timer_;
};

// Once started, runs the step on the event loop until it returns true.
class Repeat {
public:
    explicit Repeat(std::function<bool()> step) : step_(std::move(step))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (step_()) {
                timer_.stop();
            }
        });
    }
    void Start() { timer_.start(1); }

private:
    std::function<bool()> step_;
    QTimer timer_;
};

}  // namespace zave::measure::fixtures
