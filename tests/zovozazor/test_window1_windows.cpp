// The main window's reach to other windows: the Window menu's converter
// entries, and the worker-thread control that the folder copy runs on.
#include "support/converterfixture.h"
#include "zovozazor/thread1.h"

#include <future>

using convtest::ConverterTest;

namespace {

// Adds nothing to ConverterTest; it only gives these Window menu tests their own suite name.
class WindowMenuTest : public ConverterTest {};

// Reads the checked state of every Window menu item in menu order, so a test can compare all the
// marks in one step.
std::vector<bool> checks() {
    std::vector<bool> out;
    for (int i = 0; i < shell::Win()->Count(); ++i) out.push_back(shell::Win()->Item(i)->Checked());
    return out;
}

} // namespace

TEST_F(WindowMenuTest, ChoosingAConverterEntryShowsThatWindowAndMovesTheCheckMark) {
    zovozazor::Window1& w = main();
    w.show();
    importer::Window2* windows[] = {&open("a.txt", "A\n"), &open("b.txt", "B\n"), &open("c.txt", "C\n")};
    edit(*windows[2], "more");
    ASSERT_TRUE(windows[1]->close());  // unchanged: closes without a question
    EXPECT_FALSE(windows[1]->isVisible());
    EXPECT_FALSE(entry(1)->Visible());
    // The closed window keeps its place in pWin2, so the size stays 3 and only its menu entry is
    // hidden; entry indexes still line up with pWin2 positions.
    ASSERT_EQ(w.pWin2.size(), 3u);
    w.showWindow();
    // Hidden so that choosing the entry has to show the window again, not just bring it forward.
    windows[2]->hide();

    // Through the entry's own action, as the menu runs it.
    EXPECT_TRUE(entry(2)->Event_Action());
    QApplication::processEvents();
    EXPECT_TRUE(windows[2]->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), windows[2]);
    EXPECT_FALSE(windows[1]->isVisible());
    std::vector<bool> expected(size_t(shell::Win()->Count()), false);
    // Converter entries start at menu item 8, so window 2's entry is item 10; every other item,
    // including those before the entries, stays unchecked.
    expected[8 + 2] = true;
    EXPECT_EQ(checks(), expected);
    // The window's text and its changed mark stay as they were.
    EXPECT_EQ(windows[2]->text(), "C\nmore");
    EXPECT_TRUE(windows[2]->changed());

    // Selecting index 0 activates the first window and moves the only check mark from item 10 to
    // item 8.
    EXPECT_TRUE(w.WinDocSelected(0));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), windows[0]);
    expected[8 + 2] = false;
    expected[8 + 0] = true;
    EXPECT_EQ(checks(), expected);
}

// Runs the same control twice to show that it can start again once a run has ended; each body
// blocks on a gate so the running state can be checked first.
TEST(Thread1, TheBodyRunsOnTheWorkerAndItsEndArrivesQueuedOnTheMainThread) {
    QWidget window;
    auto* t = new zovozazor::_wrapper_Thread1(&window);
    EXPECT_EQ(t->Window(), &window);
    EXPECT_EQ(t->Priority, 5);
    EXPECT_EQ(t->StackSize, 0);
    t->_SetIndex(3);
    EXPECT_EQ(t->_Index(), 3);
    EXPECT_FALSE(t->Run());  // no body yet

    for (int run = 0; run < 2; ++run) {
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        std::atomic<QThread*> ranOn{nullptr};
        // The body records its thread and then blocks until the gate opens, which keeps the run
        // alive for the checks that follow.
        t->setRunHandler([open, &ranOn](const std::atomic<bool>&) {
            ranOn = QThread::currentThread();
            open.wait();
        });
        int ended = 0;
        QThread* endedOn = nullptr;
        QMetaObject::Connection c = QObject::connect(t, &zovozazor::_wrapper_Thread1::Ended, [&] {
            ++ended;
            endedOn = QThread::currentThread();
        });
        ASSERT_TRUE(t->Run());
        EXPECT_TRUE(t->isRunning());
        EXPECT_FALSE(t->Run());  // one run at a time
        QPointer<QThread> worker = t->worker();
        gate.set_value();
        ASSERT_TRUE(worker->wait());
        EXPECT_EQ(ended, 0);  // not called from the worker: queued
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(endedOn, qApp->thread());
        EXPECT_NE(ranOn.load(), qApp->thread());
        // Delivering deferred deletes destroys the finished worker, so the QPointer turns null and
        // the next run starts on a new worker.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(worker.isNull());
        QObject::disconnect(c);
    }
}

TEST(Thread1, AWindowClosedDuringARunIsNeverReached) {
    // The control goes with its window, or stays while its window goes.
    for (bool controlGoesToo : {true, false}) {
        SCOPED_TRACE(controlGoesToo);
        QWidget holder;
        auto* window = new QWidget;
        // In one case the window owns the control, so deleting the window deletes the control
        // mid-run; in the other, holder owns it and the control only loses its window.
        auto* t = new zovozazor::_wrapper_Thread1(controlGoesToo ? window : &holder);
        t->_SetWindow(window);
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        std::atomic<bool> sawStop{false};
        // The body reads the stop flag only after the window is gone; the flag is set only in the
        // case where the control itself was deleted.
        t->setRunHandler([open, &sawStop](const std::atomic<bool>& stop) {
            open.wait();
            sawStop = stop.load();
        });
        int ended = 0;
        QObject::connect(t, &zovozazor::_wrapper_Thread1::Ended, qApp, [&] { ++ended; });
        ASSERT_TRUE(t->Run());
        QPointer<QThread> worker = t->worker();
        delete window;  // closed during the run
        if (!controlGoesToo) EXPECT_EQ(t->Window(), nullptr);
        gate.set_value();
        ASSERT_TRUE(worker->wait());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // In neither case is Ended delivered.
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(sawStop.load(), controlGoesToo);
        EXPECT_TRUE(worker.isNull());
    }
}
