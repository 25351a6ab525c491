/*
 * Holds the six option models of one conversion and points a single convert item at each item of a
 * run. The models sit in one ordered list that loading, saving, comparing and logging all walk,
 * while typed pointers give direct access to the same objects. A run calls ConfigOne for an item,
 * ItemConverted once it is converted, and EndItems after the last one. Loading also checks that
 * the destination does not write over a file the session reads, and fills in a missing conversion
 * type from the file's extension.
 */
#include "engine/session/UConvertSession.h"

#include "engine/convert/UConvertItem.h"
#include "engine/options/UConvertMiscOptions.h"
#include "engine/options/UConvertRowsSelectOptions.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UDestOptions.h"
#include "engine/options/UDestSetOptions.h"
#include "engine/options/UItemMapOptions.h"
#include "engine/options/UNItemSourceSetOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/UFileUtil.h"
#include "foundation/ULog.h"

#include <QFileInfo>

TConvertSession::TConvertSession(TConvertSessionObjectFactory* factory,
                                 std::unique_ptr<TConvertTypeOptions> convertTypeOptions)
    : m_factory(factory)
{
    // A reference to the object, not to the unique_ptr, so it stays valid when the pointer is
    // moved into m_models below.
    TConvertTypeOptions& types = *convertTypeOptions;
    std::unique_ptr<TSourceSetOptions> sourceSet = factory->NewSourceSetOptions(types);
    std::unique_ptr<TDestSetOptions> destSet = factory->NewDestSetOptions(types);
    std::unique_ptr<TItemMapOptions> itemMap = factory->NewItemMapOptions(types);
    auto rowsSelect = std::make_unique<TConvertRowsSelectOptions>();
    auto misc = std::make_unique<TConvertMiscOptions>();
    // The item map keeps plain pointers to both sets, so the sets have to exist before it is wired
    // up and must outlive it.
    itemMap->SetSourceSet(sourceSet.get());
    itemMap->SetDestSet(destSet.get());

    // The plain pointers are taken before the moves, which leave the local unique_ptrs null.
    m_convertType = convertTypeOptions.get();
    m_sourceSet = sourceSet.get();
    m_destSet = destSet.get();
    m_itemMap = itemMap.get();
    m_rowsSelect = rowsSelect.get();
    m_misc = misc.get();
    // This order is the order of loading and saving, and SameAs pairs models by position, so a new
    // model needs the same place in every session.
    m_models.push_back(std::move(convertTypeOptions));
    m_models.push_back(std::move(sourceSet));
    m_models.push_back(std::move(destSet));
    m_models.push_back(std::move(itemMap));
    m_models.push_back(std::move(rowsSelect));
    m_models.push_back(std::move(misc));
    m_item = std::make_unique<TConvertItem>();
}

TConvertSession::~TConvertSession()
{
    // The convert item holds plain pointers into the models, set by ConfigOne, so it goes before
    // them.
    m_item.reset();
    // The item map refers to the sets: the models go last to first.
    while (!m_models.empty())
        m_models.pop_back();
}

void TConvertSession::SaveToFile(const QString& fileName)
{
    // A run's own changes to the models (the load mode of later items) are not the user's.
    EndItems();
    TTaskSession::SaveToFile(fileName);
}

void TConvertSession::SaveOptions(const QString& fileName)
{
    // All models write into the same section, so two models must not use the same key for
    // different things.
    const QString section = SectionName();
    for (const auto& model : m_models)
        model->SaveToFile(fileName, section);
}

void TConvertSession::LoadFromFile(const QString& fileName)
{
    TTaskSession::LoadFromFile(fileName);
    const QString section = SectionName();
    for (const auto& model : m_models) {
        model->LoadFromFile(fileName, section);
        // Runs before the next model is loaded, so an AfterLoad can count on the models before its
        // own but not on the later ones: the destination set's runs while the item map is still
        // unread.
        model->AfterLoad();
    }
    // Before anything is written: a file the destination writes must not be one the run reads.
    m_destSet->DestOptions()->RefuseWritingWhereRead([this](const QString& path) { return RunLogClash(path); });
    // A type named in the file wins over the extension. QFileInfo gives the suffix without its
    // point, which is put back because extensions are looked up with it: a.xlf is looked up as
    // ".xlf".
    if (m_convertType->ConvertType.isEmpty()) {
        const QString suffix = QFileInfo(fileName).suffix();
        if (!suffix.isEmpty())
            m_convertType->ConvertType = m_factory->ConvertTypeOfExtension(u'.' + suffix);
    }
    keepSubject();
}

bool TConvertSession::SameAs(TTaskSession* other)
{
    // A null pointer or a session of another class raises here and does not count as merely
    // different.
    auto* o = dynamic_cast<TConvertSession*>(other);
    if (!o)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    if (m_models.size() != o->m_models.size())
        return false;
    for (size_t i = 0; i < m_models.size(); ++i) {
        if (!m_models[i]->SameAs(o->m_models[i].get()))
            return false;
    }
    return true;
}

// A session with a file name is never blank, even without items. The items are counted only when
// there is a destination text.
bool TConvertSession::IsBlank()
{
    if (!m_fileName.isEmpty())
        return false;
    if (m_destSet->DestText().isEmpty())
        return true;
    return ItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::NewEmptySession()
{
    // The new session keeps just the conversion type, as a clone, because NewSession takes
    // ownership of what it is given.
    return m_factory->NewSession(TConvertTypeOptions::Clone(*m_convertType));
}

QString TConvertSession::Describe()
{
    return QStringLiteral("From : ") + m_sourceSet->SourceText() + QStringLiteral("\r\nTo : ") + m_destSet->DestText();
}

QString TConvertSession::Subject()
{
    return m_sourceSet->SourceName() + QStringLiteral("\r\n") + m_destSet->DestText();
}

int TConvertSession::ItemCount()
{
    return m_itemMap->ItemCount();
}

void TConvertSession::LogModelDescriptions()
{
    for (const auto& model : m_models)
        TLog::Global()->LogLines(llDebug, model->Describe());
}

void TConvertSession::ConfigOne(int i)
{
    // Selecting comes first: the source and destination options fetched below are then those of
    // item i.
    m_itemMap->SelectItem(i);
    LogModelDescriptions();
    TSourceOptions* source = m_sourceSet->SourceOptions();
    m_item->SourceOptions = source;
    m_item->DestOptions = m_destSet->DestOptions();
    m_item->RowsSelectOptions = m_rowsSelect;
    m_item->MiscOptions = m_misc;
    // A file source names its workbook as the option "datafile".
    QString dataFile;
    // A source that does not know this option leaves dataFile empty, as a table source does.
    source->GetOption(QStringLiteral("datafile"), dataFile);
    if (IsSameFile(m_misc->LogFile, dataFile))
        throw Exception(QStringLiteral("Log File can not set to Source Data File."));
}

// The answer is a phrase for the caller's message. LoadFromFile passes this same check to the
// destination options, so the wording must suit any file to be written, not just a log.
QString TConvertSession::RunLogClash(const QString& logFile)
{
    if (logFile.isEmpty())
        return QString();
    if (IsSameFile(logFile, FileName()))
        return QStringLiteral("the session file ") + FileName();
    const QString book = m_sourceSet->ReadFileAt(logFile);
    // An empty answer means that the source reads nothing at this path.
    if (book.isEmpty())
        return QString();
    // A name not written yet that the session would read: a folder's scan would take it, or
    // a download would land there.
    if (!QFileInfo::exists(book))
        return QStringLiteral("a workbook the session would read (") + m_sourceSet->SourceText() + u')';
    return QStringLiteral("the workbook ") + book;
}

void TConvertSession::RefuseUrlNotGiven()
{
    if (m_convertType->SourceStoreType != QLatin1String("Url"))
        return;
    QString url;
    m_sourceSet->SourceOptions()->GetOption(QStringLiteral("url"), url);
    // An address of nothing but blanks counts as missing.
    if (url.trimmed().isEmpty())
        throw Exception(QStringLiteral("SourceUrl is missing in %1, where SourceStoreType is Url (the workbook downloaded "
                                       "from SourceUrl; File reads SourceFile as it stands)")
                            .arg(TDataConvertModel::KeyPlace(FileName(), SectionName())));
}

QString TConvertSession::FoldersProblem() const
{
    // The cast gives null for a source set of a single item, which has no folders to check, so the
    // answer is empty.
    const auto* set = dynamic_cast<const TNItemSourceSetOptions*>(m_sourceSet);
    return set && set->SetChoice() ? set->SetChoice()->FoldersProblem() : QString();
}

void TConvertSession::ItemConverted()
{
    m_itemMap->ItemConverted();
}

// SaveToFile calls this too, with or without a run going on, so the item map must accept it at any
// time and more than once.
void TConvertSession::EndItems()
{
    m_itemMap->EndItems();
}

QString TConvertSession::CurrentItemName()
{
    return m_sourceSet->SourceOptions()->ItemName();
}

QString TConvertSession::CurrentDestName()
{
    return m_destSet->DestOptions()->DestName();
}
