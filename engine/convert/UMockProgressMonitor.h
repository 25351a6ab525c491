/*
 * Overrides the pure virtual calls of TProgressMonitor with empty bodies; StartTick, Step and the
 * static text functions stay as inherited.
 */
#pragma once
// A progress monitor that shows nothing.
#include "engine/convert/UProgressMonitor.h"

class TMockProgressMonitor : public TProgressMonitor {
    MORVANE_OBJECT(TMockProgressMonitor)
public:
    void BeginWork(qint64) override {}
    void Work(qint64) override {}
    void EndWork(qint64) override {}
    void Reset() override {}
    void SetNotify(const QString&) override {}
    void SetMessage(const QString&) override {}
};
