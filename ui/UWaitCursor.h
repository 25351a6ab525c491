#pragma once
// The hourglass for the length of a scope, put back on every exit path (return or
// exception). TWaitCursor sets it for the whole application; TWidgetWaitCursor for one
// window, as the logon form does while it connects.
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>

class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

class TWidgetWaitCursor {
public:
    explicit TWidgetWaitCursor(QWidget* widget)
        : m_widget(widget), m_had(widget->testAttribute(Qt::WA_SetCursor)), m_old(widget->cursor())
    {
        widget->setCursor(Qt::WaitCursor);
    }
    ~TWidgetWaitCursor()
    {
        if (!m_widget)
            return;
        if (m_had)
            m_widget->setCursor(m_old);
        else
            m_widget->unsetCursor();
    }
    TWidgetWaitCursor(const TWidgetWaitCursor&) = delete;
    TWidgetWaitCursor& operator=(const TWidgetWaitCursor&) = delete;

private:
    QPointer<QWidget> m_widget;
    bool m_had;
    QCursor m_old;
};
