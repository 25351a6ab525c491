#pragma once
// The base of the controller of a file destination's format part (the page part of a file
// type's TFileExportOptions: delimiters, a sheet name, ...). The file destination tells it
// when the destination file or the source changed; both slots do nothing here. A file type
// registers its descendant as the destination role "FileExportController"; when the part's
// options then name a file type (TFileExportOptions::FileTypeText), the destination file takes
// that type's extension (UFileDestController.h).
//
// Made by class name: "UFileExportController.TFileExportController"
// (RegisterOtherSessionKindClasses).
#include "ui/wizard/UDataConvertController.h"

class TSourceOptions;

class TFileExportController : public TDataConvertController {
    MORVANE_OBJECT(TFileExportController)
public:
    virtual void ExportFileChanged(const QString& fileName) {}
    virtual void ExportSourceChanged(TSourceOptions* sourceOptions) {}
};
