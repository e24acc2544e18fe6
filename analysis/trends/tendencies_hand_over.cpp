/*
 * Hands the trends from the document to the main frame. Each MainThreadTendenciesHost call wraps
 * its target call in OnMainThread, which runs it at once on the main thread or posts it tied to
 * the context object. ComputeTendencies sets the order: the layout first, then the computation
 * under the list lock, then the recording length, the trends and the position, all outside the
 * lock.
 */
#include "zave/analysis/tendencies_hand_over.h"

#include "zave/docview/main_thread.h"

#include <functional>
#include <optional>
#include <utility>

namespace zave::analysis {

namespace {

void OnMainThread(QObject* context, std::function<void()> call)
{
    if (docview::IsMainThread())
        call();
    else
        docview::PostToMainThread(std::move(call), context);
}

}  // namespace

void MainThreadTendenciesHost::ShowTendenciesLayout()
{
    // The target is captured by reference, so it must outlive any queued call.
    OnMainThread(context_, [&target = target_] { target.ShowTendenciesLayout(); });
}

void MainThreadTendenciesHost::SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies)
{
    // The shared pointer travels in the lambda, keeping the trends alive until the queued call
    // runs.
    OnMainThread(context_, [&target = target_, tendencies = std::move(tendencies)] { target.SetTendencies(tendencies); });
}

void MainThreadTendenciesHost::SetElapsedTimePane(DWORD position)
{
    OnMainThread(context_, [&target = target_, position] { target.SetElapsedTimePane(position); });
}

void ComputeTendencies(const quenvar::beatPoints::CBeatPointsList& list, std::mutex& listLock,
                       TendenciesDocument& document, TendenciesHost& host)
{
    host.ShowTendenciesLayout();
    auto tendencies = std::make_shared<CErgoTendencies>();
    std::optional<DWORD> recordingLength;
    {
        std::lock_guard lock(listLock);
        if (document.IsStoredStudy() && !list.empty())
            recordingLength = list.back()->GetPrevR();
        tendencies->Compute(list);
    }
    if (recordingLength)
        document.SetRecordingLength(*recordingLength);
    host.SetTendencies(std::move(tendencies));
    host.SetElapsedTimePane(document.GetCurrentPosition());
}

}  // namespace zave::analysis
