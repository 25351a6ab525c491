#include "foundation/URttiUtil.h"

#include "foundation/ULog.h"

#include <QHash>
#include <QReadWriteLock>

namespace {

struct Entry {
    QString className;
    TRttiUtil::ObjectFactory object;
    TRttiUtil::ComponentFactory component;
};

struct Registry {
    QReadWriteLock lock;
    QHash<QString, Entry> entries;  // case-folded qualified name -> entry
    QStringList names;              // registration order, as given
};

Registry& registry()
{
    static Registry r;
    return r;
}

Entry findOrFail(const QString& qualifiedName)
{
    Registry& r = registry();
    {
        QReadLocker lock(&r.lock);
        auto it = r.entries.constFind(qualifiedName.toCaseFolded());
        if (it != r.entries.constEnd())
            return it.value();
    }
    const QString text = QStringLiteral("Can not find class type: ") + qualifiedName;
    TLog::Global()->Error(text);
    throw Exception(text);
}

}  // namespace

void TRttiUtil::RegisterFactory(const QString& qualifiedName, const QString& className, ObjectFactory object,
                                ComponentFactory component)
{
    Registry& r = registry();
    QWriteLocker lock(&r.lock);
    const QString key = qualifiedName.toCaseFolded();
    if (!r.entries.contains(key))
        r.names.append(qualifiedName);
    r.entries.insert(key, Entry{className, std::move(object), std::move(component)});
}

bool TRttiUtil::IsRegistered(const QString& qualifiedName)
{
    Registry& r = registry();
    QReadLocker lock(&r.lock);
    return r.entries.contains(qualifiedName.toCaseFolded());
}

QStringList TRttiUtil::RegisteredNames()
{
    Registry& r = registry();
    QReadLocker lock(&r.lock);
    return r.names;
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const QString& qualifiedName)
{
    const Entry e = findOrFail(qualifiedName);
    if (!e.object)
        throw Exception(QStringLiteral("Class %1 has no constructor without arguments").arg(e.className));
    return std::unique_ptr<TObject>(e.object());
}

TComponent* TRttiUtil::CreateComponent(const QString& qualifiedName, TComponent* owner)
{
    const Entry e = findOrFail(qualifiedName);
    if (!e.component)
        throw EInvalidCast(QStringLiteral("Cast Error: TObject to TComponent, Real type: ") + e.className);
    return e.component(owner);
}

QString TRttiUtil::castErrorText(const TObject* object, const QString& targetClassName)
{
    const bool isComponent = dynamic_cast<const TComponent*>(object) != nullptr;
    return QStringLiteral("Cast Error: ") + (isComponent ? QStringLiteral("TComponent") : QStringLiteral("TObject")) +
           QStringLiteral(" to ") + targetClassName + QStringLiteral(", Real type: ") + object->className();
}
