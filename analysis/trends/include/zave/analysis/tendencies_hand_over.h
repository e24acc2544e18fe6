#pragma once
// The document's ComputeTendencies: the per-second trends of the beat analyser's list, and
// their hand-over to the tendencies bar with the review position.
//
// Threads: the document computes the trends on the main thread when a test ends or a stored
// study is opened, and on the sampler's worker thread when the recording reaches its maximum
// length. The charts are widgets, so the host's calls must reach them on the main thread:
// MainThreadTendenciesHost runs them there at once, or queues them from any other thread. The
// trends go over as a shared, read-only object, kept alive by whoever still shows it.

#include "zave/analysis/ergo_tendencies.h"

#include <memory>
#include <mutex>

class QObject;

namespace zave::analysis {

// The main frame's side of the hand-over.
class TendenciesHost {
public:
    // Shows the tendencies bar in place of the bars of the running test.
    virtual void ShowTendenciesLayout() = 0;
    // The bar keeps and draws the trends.
    virtual void SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies) = 0;
    // The elapsed-time pane and the charts' cursor follow the review position.
    virtual void SetElapsedTimePane(DWORD position) = 0;

protected:
    ~TendenciesHost() = default;
};

// Runs each call on the main thread: directly there, queued from any other thread (the
// caller does not wait). Queued calls keep their order and are dropped when the context
// object is destroyed first.
class MainThreadTendenciesHost final : public TendenciesHost {
public:
    MainThreadTendenciesHost(TendenciesHost& target, QObject* context) : target_(target), context_(context) {}

    void ShowTendenciesLayout() override;
    void SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies) override;
    void SetElapsedTimePane(DWORD position) override;

private:
    TendenciesHost& target_;
    QObject* context_;
};

// What the computation reads of the document and writes back.
class TendenciesDocument {
public:
    // A study opened from the database.
    virtual bool IsStoredStudy() = 0;
    // The study's recording length in frames; written only for a stored study.
    virtual void SetRecordingLength(DWORD frames) = 0;
    virtual DWORD GetCurrentPosition() = 0;

protected:
    ~TendenciesDocument() = default;
};

// Shows the tendencies layout, computes the trends of the list (read under the analyser's
// lock, which is not held while the host is called), sets a stored study's recording length
// to the previous R of the last beat, and hands the trends and the current position over.
void ComputeTendencies(const quenvar::beatPoints::CBeatPointsList& list, std::mutex& listLock,
                       TendenciesDocument& document, TendenciesHost& host);

}  // namespace zave::analysis
