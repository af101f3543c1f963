#include "zovozazor/thread1.h"

#include <QWidget>

namespace zovozazor {

_wrapper_Thread1::_wrapper_Thread1(QWidget* window) : QObject(window) {
    setObjectName("Thread1");
    _SetWindow(window);
}

_wrapper_Thread1::~_wrapper_Thread1() {
    // A running body learns that its window has gone; its worker outlives
    // the control and disposes of itself when the body returns.
    if (stop_) stop_->store(true);
}

void _wrapper_Thread1::_SetWindow(QWidget* window) { ownerWindow = window; }

bool _wrapper_Thread1::isRunning() const { return worker_ && worker_->isRunning(); }

bool _wrapper_Thread1::Run() {
    if (!run_ || isRunning()) return false;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    // The worker holds its own copies: nothing of the control or the window
    // is reached from it.
    QThread* worker = QThread::create([body = run_, stop] { body(*stop); });
    worker->setObjectName("Thread1 worker");
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Queued to the control's (the main) thread; dropped with the control.
    QObject::connect(
        worker, &QThread::finished, this,
        [this] {
            if (ownerWindow) emit Ended();
        },
        Qt::QueuedConnection);
    worker_ = worker;
    worker->start(QThread::NormalPriority);
    return true;
}

} // namespace zovozazor
