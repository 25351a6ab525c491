/*
 * Finds children by object name at any depth and words the errors; the typed templates in the
 * header build on these functions.
 */
#include "ui/UComponentLookup.h"

QObject* FindComponentOrNil(const QObject* owner, const QString& name)
{
    if (!owner || name.isEmpty())
        return nullptr;
    return owner->findChild<QObject*>(name);
}

QObject* FindComponentOrRaise(const QObject* owner, const QString& name)
{
    // A null owner or an empty name also counts as not found.
    if (QObject* o = FindComponentOrNil(owner, name))
        return o;
    throw Exception(QStringLiteral("Can not find '") + name + QStringLiteral("' in '") +
                    (owner ? owner->objectName() : QString()) + u'\'');
}

// The object must not be null, since its class name is read.
QString QtCastErrorText(const QObject* object, const char* targetClassName)
{
    return QStringLiteral("Cast Error: QObject to ") + QLatin1String(targetClassName) +
           QStringLiteral(", Real type: ") + QLatin1String(object->metaObject()->className());
}
