#pragma once
// The base of every package that covers one part of a page. A bare TPartUIPackage is also
// the empty package of a part without controls.
//
// PartAs<T>(package) is the typed cast a controller applies to the package it was bound to:
// the package as T, else EInvalidCast "Cast Error: TPartUIPackage to <T>, Real type: <class>".
#include "platform/Exceptions.h"
#include "ui/wizard/UUIPackage.h"

class TPartUIPackage : public TUIPackage {
    MORVANE_OBJECT(TPartUIPackage)
public:
    TPartUIPackage() = default;
};

// "Cast Error: <declared> to <target>, Real type: <class of object>".
QString TypedCastErrorText(const QString& declaredClass, const QString& targetClass, const TObject* object);

template <class T>
T* PartAs(TUIPackage* package)
{
    if (!package)
        return nullptr;
    if (T* t = dynamic_cast<T*>(package))
        return t;
    throw EInvalidCast(TypedCastErrorText(TPartUIPackage::staticClassName(), T::staticClassName(), package));
}
