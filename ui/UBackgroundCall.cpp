/*
 * Runs work on a temporary thread while the caller spins a nested event loop, and takes questions
 * from such a thread back to the application's thread. RunInBackground carries an exception over
 * to its caller.
 */
#include "ui/UBackgroundCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <memory>

void RunInBackground(const std::function<void()>& work)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The loop ends when the thread does; its finished signal comes through the loop's queue.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::AllEvents);
    // The finished signal is sent just before the thread really ends, so this wait must come
    // before the QThread is destroyed.
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

bool OnWindowThread(const std::function<bool()>& call)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock, hence the direct call, whose
    // exceptions do reach the caller.
    if (!app || QThread::currentThread() == app->thread())
        return call();
    bool answer = false;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                answer = call();
            } catch (...) {
                answer = false;  // nothing crosses the window thread's event loop
            }
        },
        Qt::BlockingQueuedConnection);
    return answer;
}
