/*
 * Finds which item of a choice a path stands for, and which item to show first.
 */
#include "engine/options/USourceSetChoiceOptions.h"

#include "foundation/UFileUtil.h"

QString TSourceSetChoiceOptions::ItemAt(const QString& path)
{
    for (const QString& name : ItemNames()) {
        const QString full = ToFullPath(name);
        if (IsSameFile(path, full))
            return full;
    }
    return QString();
}

QString TSourceSetChoiceOptions::ShownFirstItem()
{
    // A sample no longer among the items is passed over.
    if (!SampleItem.isEmpty() && IndexOfItem(ToRelativeName(SampleItem)) >= 0)
        return SampleItem;
    return FirstItem();
}
