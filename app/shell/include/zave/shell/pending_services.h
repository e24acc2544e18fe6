#pragma once
// Stand-ins for dialogs of other parts of the program that the shell's commands open, so the
// commands are wired; until its own part builds it, a dialog closes at once with Cancel
// (nothing is changed). Each stand-in has a name of its own (Pending...), never the real
// one's, and gives way to the real one when that is built.

class QWidget;

// The per-stage results of a test.
class PendingErgoResultsDlg {
public:
    explicit PendingErgoResultsDlg(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();

private:
    QWidget* parent_;
};

