#include "slides/probe/screen_depth.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <atomic>

namespace {

std::atomic<int> depth = 32;

void readScreenDepth()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            depth = screen->depth();
}

} // namespace

// Runs as the application object is made, on its thread, where QScreen may be used.
Q_COREAPP_STARTUP_FUNCTION(readScreenDepth)

int screenDepth()
{
    return depth;
}
