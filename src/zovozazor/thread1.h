#pragma once
// The main window's worker-thread control (Thread1): runs one body at a time
// on a worker thread for a window it refers to weakly.
//
// The body runs on the worker and must touch no widget: it gets only what it
// captured and a stop flag, which turns true when the control goes (its
// window closed). When the body has returned, Ended is delivered on the main
// thread as a queued event, and only while the control and its window live;
// a window closed during a run is never reached from the worker or from the
// end. The worker of a run whose control has gone finishes on its own and is
// then disposed of.
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace zovozazor {

class _wrapper_Thread1 : public QObject {
    Q_OBJECT
public:
    using Body = std::function<void(const std::atomic<bool>& stop)>;

    // The control for a window (_SetWindow); it is the window's child.
    explicit _wrapper_Thread1(QWidget* window);
    ~_wrapper_Thread1() override;

    void _SetWindow(QWidget* window);
    // The window, or nullptr when it has gone. Main thread only.
    QWidget* Window() const { return ownerWindow; }
    int64_t _Index() const { return Index; }
    void _SetIndex(int64_t index) { Index = index; }

    int Priority = 5;     // normal
    int StackSize = 0;    // the default

    // The Run event: the body the next Run() starts.
    void setRunHandler(Body body) { run_ = std::move(body); }
    // Starts the body on a worker thread; false when one is still running or
    // there is no body.
    bool Run();
    bool isRunning() const;
    // The worker of the current or last run (nullptr once disposed of).
    QThread* worker() const { return worker_; }

signals:
    // The body has returned; on the main thread, queued.
    void Ended();

private:
    QPointer<QWidget> ownerWindow;
    int64_t Index = 0;
    Body run_;
    QPointer<QThread> worker_;
    std::shared_ptr<std::atomic<bool>> stop_;
};

} // namespace zovozazor
