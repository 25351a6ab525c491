/*
 * Keeps a list of pairs and numbers only the selected ones, so the valid indexes for
 * GetOriginIndex run from 0 to ItemCount() - 1.
 */
#include "engine/options/UNToNItemMapOptions.h"

#include "platform/AbstractError.h"

#include <algorithm>

void TNToNItemMapOptions::SaveToFile(const QString&, const QString&)
{
    throw EAbstractError(AbstractErrorText());
}

void TNToNItemMapOptions::LoadFromFile(const QString&, const QString&)
{
    throw EAbstractError(AbstractErrorText());
}

bool TNToNItemMapOptions::SameAs(TDataConvertModel* other)
{
    return Items == SameClass<TNToNItemMapOptions>(other)->Items;
}

int TNToNItemMapOptions::ItemCount()
{
    return int(std::count_if(Items.cbegin(), Items.cend(), [](const TItemMapItem& item) { return item.Selected; }));
}

void TNToNItemMapOptions::SelectItem(int)
{
    throw EAbstractError(AbstractErrorText());
}

int TNToNItemMapOptions::GetOriginIndex(int i) const
{
    int selected = -1;
    // The counter advances on selected pairs only. With flags true, false, true, i = 1 gives k =
    // 2; a negative i matches nothing and ends in the exception.
    for (int k = 0; k < Items.size(); ++k)
        if (Items[k].Selected && ++selected == i)
            return k;
    throw Exception(QStringLiteral("TNToNItemMapOptions.GetOriginIndex(") + QString::number(i) + u')');
}
