#pragma once
// The base of the packages of a source part. SetType says how many sources the page serves:
// "SetType1To1" when constructed; the factory or the set's owner may set "SetTypeNTo1" or
// "SetTypeNToN" afterwards, and the source page's InitByForm reads it.
#include "ui/wizard/UPartUIPackage.h"

#include <QString>

class TSourceUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TSourceUIPackage)
public:
    TSourceUIPackage() = default;
    QString SetType = QStringLiteral("SetType1To1");
};
