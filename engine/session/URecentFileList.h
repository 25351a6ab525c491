#pragma once
// A list of recently used files kept under a key of the user settings store: at most 10
// entries, most recent first, stored as the values "1" to "10" of the key. Adding a file
// moves it to the top (an entry equal to it is not kept twice).
#include <QString>
#include <QStringList>

class TRecentFileList {
public:
    static constexpr int MaxEntries = 10;

    TRecentFileList() = default;

    // The key path under the current user ("Software\Kestavel\Morvane\SessionList"); empty
    // means no list: adding does nothing and the list reads empty.
    void SetKey(const QString& key) { m_key = key; }
    const QString& Key() const { return m_key; }

    void Add(const QString& fileName);
    QStringList Items() const;
    void Clear();

private:
    QString m_key;
};
