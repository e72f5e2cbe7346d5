#include "media/EngineLink.h"

#include <QMetaObject>


void EngineLink::post(VlcEvent event)
{
    std::lock_guard lock(mutex_);
    if (!engine_)
        return;
    events_.push_back(std::move(event));
    if (wakePending_)
        return;
    wakePending_ = true;
    // By name: the queued call carries no data of ours across threads, the
    // events stay behind this link's mutex.
    QMetaObject::invokeMethod(engine_, "takeEvents", Qt::QueuedConnection);
}

std::deque<VlcEvent> EngineLink::take()
{
    std::lock_guard lock(mutex_);
    wakePending_ = false;
    return std::exchange(events_, {});
}

void EngineLink::attach(QObject* engine)
{
    std::lock_guard lock(mutex_);
    engine_ = engine;
}

void EngineLink::detach()
{
    std::lock_guard lock(mutex_);
    engine_ = nullptr;
    events_.clear();
}
