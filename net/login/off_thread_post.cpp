#include "net/login/off_thread_post.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace vz::net {
namespace {

std::atomic<int> runningPosts{0};

} // namespace

bool postOffInterfaceThread(CHttpUpload& upload, const std::string& host, const std::string& path,
                            unsigned port)
{
    // Without an application there is no interface to keep painting.
    if (!QCoreApplication::instance())
        return upload.Post(host, path, port);
    bool ok = false;
    ++runningPosts;
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ok = upload.Post(host, path, port);
        done = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    while (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    // The worker's quit may still be queued: drop it with the loop's events.
    QCoreApplication::removePostedEvents(&loop);
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    --runningPosts;
    return ok;
}

bool offThreadPostRunning()
{
    return runningPosts > 0;
}

unsigned portFromText(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > 0 && value <= 65535 ? static_cast<unsigned>(value) : 0;
}

} // namespace vz::net
