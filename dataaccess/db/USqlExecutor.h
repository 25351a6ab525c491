#pragma once
// Runs SQL text (one statement or a script) on a database.
#include "platform/Object.h"

#include <QString>

class TSqlExecutor : public TObject {
    MORVANE_OBJECT(TSqlExecutor)
public:
    TSqlExecutor() = default;
    // True when every statement ran; raises with the server's message otherwise.
    virtual bool Execute(const QString& statements) = 0;
};
