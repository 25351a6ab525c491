#pragma once
// Pairs the source items with the destination items and says how many items a session has.
#include "engine/options/UDestSetOptions.h"
#include "engine/options/USourceSetOptions.h"

class TItemMapOptions : public TDataConvertModel {
    MORVANE_OBJECT(TItemMapOptions)
public:
    virtual void SetSourceSet(TSourceSetOptions* sourceSet) { m_sourceSet = sourceSet; }
    virtual void SetDestSet(TDestSetOptions* destSet) { m_destSet = destSet; }
    virtual int ItemCount() { return m_sourceSet->ItemCount(); }
    // Points the sets at item i.
    virtual void SelectItem(int i) = 0;
    // The item selected last was converted (it ran to its end, whatever rows it rejected).
    virtual void ItemConverted() {}
    // After the last item of a run: undoes what selecting items changed in the sets.
    virtual void EndItems() {}

    TSourceSetOptions* SourceSet() const { return m_sourceSet; }
    TDestSetOptions* DestSet() const { return m_destSet; }

protected:
    TSourceSetOptions* m_sourceSet = nullptr;  // not owned
    TDestSetOptions* m_destSet = nullptr;      // not owned
};
