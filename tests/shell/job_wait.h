#pragma once

#include "shell/igu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

// Handles the window's events until its job has ended, as the event loop
// would; a job still running after a minute is a failure.
inline void waitForJob(TForm1& form)
{
    QElapsedTimer clock;
    clock.start();
    while (form.jobs().isRunning() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_FALSE(form.jobs().isRunning()) << "the job did not end within a minute";
}
