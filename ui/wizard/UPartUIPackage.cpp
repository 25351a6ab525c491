/*
 * Builds the message for PartAs, which returns early on null, so object is set here.
 */
#include "ui/wizard/UPartUIPackage.h"

QString TypedCastErrorText(const QString& declaredClass, const QString& targetClass, const TObject* object)
{
    return QStringLiteral("Cast Error: ") + declaredClass + QStringLiteral(" to ") + targetClass +
           QStringLiteral(", Real type: ") + object->className();
}
