/*
 * Keeps file names as numbered values in the user settings store. Adding reads the old entries
 * through the same update batch that writes them back renumbered, while plain reading goes to the
 * store directly.
 */
#include "engine/session/URecentFileList.h"

#include "platform/UserSettingsStore.h"

namespace {

QStringList readItems(UserSettingsStore::Batch* batch, const UserSettingsStore* store, const QString& key)
{
    QStringList items;
    for (int i = 1; i <= TRecentFileList::MaxEntries; ++i) {
        // The store is used only when batch is null, so a caller passes one or the other.
        const std::optional<QString> v = batch ? batch->readString(key, QString::number(i))
                                               : store->readString(key, QString::number(i));
        // Gaps are skipped: values "1" and "3" alone read as two entries, and the next Add
        // renumbers them.
        if (v && !v->isEmpty())
            items.append(*v);
    }
    return items;
}

}  // namespace

void TRecentFileList::Add(const QString& fileName)
{
    if (m_key.isEmpty() || fileName.isEmpty())
        return;
    UserSettingsStore store = UserSettingsStore::user();
    store.update([&](UserSettingsStore::Batch& batch) {
        QStringList items = readItems(&batch, nullptr, m_key);
        // Compares with case, so spellings that differ in case stay separate entries.
        items.removeAll(fileName);
        items.prepend(fileName);
        while (items.size() > MaxEntries)
            items.removeLast();
        // With 3 items, "4" to "10" are deleted, so no stale entry stays behind them.
        for (int i = 1; i <= MaxEntries; ++i) {
            if (i <= items.size())
                batch.writeString(m_key, QString::number(i), items[i - 1]);
            else
                batch.deleteValue(m_key, QString::number(i));
        }
    });
}

QStringList TRecentFileList::Items() const
{
    if (m_key.isEmpty())
        return {};
    const UserSettingsStore store = UserSettingsStore::user();
    return readItems(nullptr, &store, m_key);
}

void TRecentFileList::Clear()
{
    if (m_key.isEmpty())
        return;
    UserSettingsStore store = UserSettingsStore::user();
    store.update([&](UserSettingsStore::Batch& batch) {
        for (int i = 1; i <= MaxEntries; ++i)
            batch.deleteValue(m_key, QString::number(i));
    });
}
