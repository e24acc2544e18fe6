#include "zave/shell/side_windows.h"

#include "zave/core/helpers.h"
#include "zave/shell/ui_text.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using zave::shell::ResString;

CSideWindow::CSideWindow(QWidget* owner, const QString& title) : QWidget(owner, Qt::Tool), CWnd(this)
{
    setWindowTitle(title);
    hide();
}

void CSideWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

CColorsFrameWnd::CColorsFrameWnd(QWidget* owner) : CSideWindow(owner, ResString(2084))
{
    // The annotation palette: black first, white last.
    static const COLORREF kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                          0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    for (int i = 0; i < 16; ++i) {
        auto* swatch = new QPushButton(this);
        swatch->setFixedSize(22, 22);
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #555;")
                                  .arg(zave::shell::ToQColor(kPalette[i]).name()));
        grid->addWidget(swatch, i / 8, i % 8);
    }
}

CCapturesFrameWnd::CCapturesFrameWnd(QWidget* owner) : CSideWindow(owner, ResString(2061))
{
    auto* layout = new QVBoxLayout(this);
    table_ = new QTableWidget(0, 2, this);
    table_->setHorizontalHeaderLabels({ResString(2062), ResString(2063)});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table_);
    resize(320, 240);
}

void CCapturesFrameWnd::AddCapture(const std::string& description, DWORD position)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(description)));
    table_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(FormatElapsedTime(position))));
}

int CCapturesFrameWnd::GetSelectedIndex() const { return table_->currentRow(); }

void CCapturesFrameWnd::DeleteSelected()
{
    if (const int row = table_->currentRow(); row >= 0)
        table_->removeRow(row);
}

int CCapturesFrameWnd::GetCount() const { return table_->rowCount(); }

CChannelsFrameWnd::CChannelsFrameWnd(QWidget* owner) : CSideWindow(owner, ResString(2068)) { resize(300, 220); }

