#pragma once
// Creates and owns the part-column reader handed out for a column selection.
#include "dataaccess/io/UPartColumnDataReader.h"

#include <memory>

class TPartColumnDataReaderAdapter : public TObject {
    MORVANE_OBJECT(TPartColumnDataReaderAdapter)
public:
    // Frees the reader made before, makes a new one over the inner reader and keeps it.
    TPartColumnDataReader* GetReader(TDataReader* inner, const QStringList* selectedColumns)
    {
        Reader = std::make_unique<TPartColumnDataReader>(inner, selectedColumns);
        return Reader.get();
    }

    std::unique_ptr<TPartColumnDataReader> Reader;
};
