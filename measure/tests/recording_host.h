/*
 * Answers each DialogHost request by recording it in public fields rather than acting on it, so a
 * test can drive the dialog and then read back the timers, repaints, results, caption and copied
 * frames it asked for.
 */
#pragma once
// A stand-in for the dialog's window that records what the dialog asks of it.

#include "measurement_dlg.h"

#include <string>
#include <utility>
#include <vector>

namespace zave::measure::fixtures {

class RecordingHost : public DialogHost {
public:
    // Each call appends an (id, interval) pair, so setting one id twice leaves two entries, and
    // KillDialogTimer lists the id apart without removing it here.
    void SetDialogTimer(int id, int elapseMs) override { timers.push_back({id, elapseMs}); }
    void KillDialogTimer(int id) override { killed.push_back(id); }
    void Invalidate() override { ++invalidated; }
    void EndDialog(int result) override { ended.push_back(result); }
    // Only the most recent caption is kept.
    void SetWindowText(const std::string& text) override { caption = text; }
    void CopyToClipboard(const QImage& frame) override { copied.push_back(frame); }

    std::vector<std::pair<int, int>> timers;
    std::vector<int> killed;
    int invalidated = 0;
    std::vector<int> ended;
    std::string caption;
    std::vector<QImage> copied;
};

}  // namespace zave::measure::fixtures
