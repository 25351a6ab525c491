#pragma once
// The item map of N source items into N destinations: the pairs of a source item and the
// destination it goes to, each selected or not. ItemCount counts the selected pairs;
// GetOriginIndex(i) is the list index of the i-th selected pair and raises
// "TNToNItemMapOptions.GetOriginIndex(<i>)" when there is none; two maps are the same when
// their pair lists are, pair by pair.
//
// Pointing the sets at a pair, saving and loading the pairs belong to the source-side and
// destination-side map parts of a family that registers N-to-N sessions. This program
// registers none and has no such parts: the session object factory raises EAbstractError
// ("Abstract Error") for the map of an N-to-N convert type, and so do SelectItem, SaveToFile
// and LoadFromFile here.
#include "engine/options/UItemMapOptions.h"

#include <QList>

struct TItemMapItem {
    bool Selected = true;
    QString SourceItem;
    QString DestItem;
    bool operator==(const TItemMapItem&) const = default;
};

class TNToNItemMapOptions : public TItemMapOptions {
    MORVANE_OBJECT(TNToNItemMapOptions)
public:
    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    int ItemCount() override;
    void SelectItem(int i) override;
    int GetOriginIndex(int i) const;

    QList<TItemMapItem> Items;
};
