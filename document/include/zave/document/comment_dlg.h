#pragma once
// CCommentDlg: the "New Comment" dialog, in which the user types a comment (at most 20
// characters, counted below the edit) for a moment of the test; its caption names that moment
// as minutes and seconds.

#include "zave/wintypes.h"

#include <string>

class QDialog;
class QWidget;

class CCommentDlg {
public:
    static constexpr UINT kTemplate = 272;
    static constexpr int kCommentEdit = 1045;
    static constexpr int kCaptionText = 1255;
    static constexpr int kCountText = 5801;
    static constexpr int kCommentLength = 20;
    static constexpr UINT kCaptionString = 2085;  // "Add new comment at time: %s"

    explicit CCommentDlg(QWidget* parent = nullptr) : parent_(parent) {}

    // The test time of the comment (ms since the test's start, as the test clock shows it),
    // which the caption names.
    void SetTime(int ms) { m_Time = ms; }
    std::string GetComment() const { return m_Comment; }
    std::string FormatCaption() const;

    // 1 on OK (the typed comment is taken), 2 on Cancel.
    int DoModal();
    // The dialog's window; OK takes the typed comment.
    QDialog* CreateDialogWindow();

    std::string m_Comment;
    std::string m_Caption;
    int m_Time = 0;  // ms

private:
    QWidget* parent_;
};
