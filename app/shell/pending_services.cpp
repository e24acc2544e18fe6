/*
 * The pending results dialog's modal run returns the cancel code, 2, without showing anything.
 */
#include "zave/shell/pending_services.h"

namespace {
constexpr int kCancel = 2;
}  // namespace

int PendingErgoResultsDlg::DoModal() { return kCancel; }
