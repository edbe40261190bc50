/*
 * Saves each control's enabled state before disabling it; a second lock() first undoes the earlier
 * one through unlock().
 */
#include "shell/control_lock.h"

void ControlLock::lock(std::initializer_list<QWidget*> controls)
{
    unlock();
    for (QWidget* control : controls) {
        saved_.emplace_back(control, control->isEnabled());
        control->setEnabled(false);
    }
}

void ControlLock::unlock()
{
    for (const auto& [control, enabled] : saved_)
        if (control)
            control->setEnabled(enabled);
    saved_.clear();
}
