#pragma once
// How forms, wizard pages and their packages reach controls: by object name, the control
// names of the form definitions (edServer, btnConnect, ...), searched among all children.
//
//   auto* server = FindComponentOrRaise<QLineEdit>(form, QStringLiteral("edServer"));
//
// FindComponentOrRaise raises Exception "Can not find '<name>' in '<form>'" (the form's
// object name) when nothing has that name, and EInvalidCast "Cast Error: QObject to
// <class>, Real type: <class>" when the control is of another class. FindComponentOrNil gives
// null for a missing control and raises the same cast error.
#include "platform/Exceptions.h"

#include <QObject>
#include <QString>

QObject* FindComponentOrRaise(const QObject* owner, const QString& name);
QObject* FindComponentOrNil(const QObject* owner, const QString& name);

// "Cast Error: QObject to <target>, Real type: <class of object>".
QString QtCastErrorText(const QObject* object, const char* targetClassName);

template <class T>
T* CastControl(QObject* object)
{
    if (!object)
        return nullptr;
    if (T* t = qobject_cast<T*>(object))
        return t;
    throw EInvalidCast(QtCastErrorText(object, T::staticMetaObject.className()));
}

template <class T>
T* FindComponentOrRaise(const QObject* owner, const QString& name)
{
    return CastControl<T>(FindComponentOrRaise(owner, name));
}

template <class T>
T* FindComponentOrNil(const QObject* owner, const QString& name)
{
    return CastControl<T>(FindComponentOrNil(owner, name));
}
