/*
 * Frees the export model's writer and supplies a default matcher, here where TFileWriter is
 * complete, as deleting it needs.
 */
#include "engine/options/UFileExportOptions.h"

#include "dataaccess/io/UFileWriter.h"
#include "foundation/UDateFormatMatcher.h"

TFileExportOptions::TFileExportOptions() = default;
TFileExportOptions::~TFileExportOptions() = default;

TDateFormatMatcher* TFileExportOptions::CreateDateFormatMatcher()
{
    return new TDateFormatMatcher();
}

void TFileExportOptions::FreeWriter()
{
    m_writer.reset();
}
