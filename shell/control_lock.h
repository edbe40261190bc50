#pragma once

#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <utility>
#include <vector>

// Keeps a set of controls disabled while a job runs, then gives each back
// the enabled state it had, so a control the options had disabled stays so.
class ControlLock {
public:
    void lock(std::initializer_list<QWidget*> controls);
    void unlock();

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> saved_;
};
