#include "engine/options/UNItemSourceSetOptions.h"

#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"

TNItemSourceSetOptions::TNItemSourceSetOptions(TConvertSessionObjectFactory* factory, const QString& sourceType,
                                               const QString& setTypeTag)
    : TSourceSetOptions(factory, sourceType), m_setTypeTag(setTypeTag)
{
    SourceOptions()->SetType = setTypeTag;
    m_choice = factory->NewSourceSetChoiceOptions(sourceType);
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

bool TNItemSourceSetOptions::SavesItemOptions() const
{
    if (m_setTypeTag != QLatin1String("SetTypeNToN"))
        return true;
    return m_factory->IsFileType(SourceType());
}

void TNItemSourceSetOptions::SaveToFile(const QString& fileName, const QString& section)
{
    m_choice->SaveToFile(fileName, section);
    if (SavesItemOptions())
        SourceOptions()->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    m_choice->LoadFromFile(fileName, section);
    if (!SavesItemOptions())
        return;
    SourceOptions()->LoadFromFile(fileName, section);
    SelectSampleItem();
}

QString TNItemSourceSetOptions::SelectSampleItem()
{
    // An empty folder is a session of 0 items, not a session that cannot be opened: the
    // run reports that nothing was found.
    const QString first = m_choice->FirstItem();
    if (first.isEmpty())
        return {};
    // The sample comes from the first item that can be read. One that cannot (a workbook still
    // being copied in, a text named like a workbook) is an item that fails when the run comes to
    // it: it must not keep the session from opening, and with it every other item, run after run.
    QStringList order{first};
    for (const QString& name : m_choice->ItemNames()) {
        const QString path = m_choice->ToFullPath(name);
        if (path != first)
            order << path;
    }
    for (const QString& path : order) {
        SourceOptions()->SetSourceName(path);
        try {
            SourceOptions()->AfterLoad();
            m_choice->SampleItem = path;
            return path;
        } catch (const std::exception& e) {
            TLog::Global()->LogLines(llDebug, Prefixed(QStringLiteral("No sample from ") + path + QStringLiteral(": "), MessageLinesOf(e)));
        }
    }
    SourceOptions()->SetSourceName(first);  // none can be read: the run says so for each
    m_choice->SampleItem = first;
    return first;
}

bool TNItemSourceSetOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TNItemSourceSetOptions>(other);
    if (!m_choice->SameAs(o->m_choice.get()))
        return false;
    if (SavesItemOptions())
        return SourceOptions()->SameAs(o->SourceOptions());
    return true;
}

QString TNItemSourceSetOptions::ReadFileAt(const QString& path)
{
    const QString item = m_choice->ItemAt(path);
    return item.isEmpty() ? TSourceSetOptions::ReadFileAt(path) : item;
}

void TNItemSourceSetOptions::SelectItem(int i)
{
    m_choice->ConfigSourceOptions(SourceOptions(), i);
    SourceOptions()->AfterLoad();
}
