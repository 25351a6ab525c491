#pragma once
// The Excel reader over the workbook facade.
#include "engine/excelsource/UExcelReader.h"
#include "engine/excelsource/UNativeExcelObject.h"

class TDirectExcelReader : public TExcelReader {
    MORVANE_OBJECT(TDirectExcelReader)
public:
    TDirectExcelReader() : TExcelReader(new TNativeExcelObject) {}
};
