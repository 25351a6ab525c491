/*
 * Handles pending events, user input included, inside a long call.
 */
#include "ui/UProcessMessages.h"

#include <QCoreApplication>

void ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::function<void()> ProcessMessagesPump()
{
    return ProcessMessages;
}
