#pragma once
// The bridge between the option models of the item being converted and the converter: the
// session points it at the current item's models (TConvertSession::ConfigOne); the run
// prepares the options, picks the reader and the writer, applies the rows selection and
// checks that the source has no more columns than the destination (fewer: the destination
// writes only the fields the columns go into).
#include "platform/Object.h"

#include <QString>

#include <memory>

class TBadFileCreator;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TDataReader;
class TDataWriter;
class TDestOptions;
class TPartRowDataReader;
class TSourceOptions;

class TConvertItem : public TObject {
    MORVANE_OBJECT(TConvertItem)
public:
    TConvertItem();
    ~TConvertItem() override;

    // Options prepared, reader and writer chosen, rows selection applied.
    virtual void Prepare();
    // Right after the reader opened: the bad-row file takes the reader; a destination without
    // mapped fields fits its fields to the columns; more source columns than destination
    // columns raise.
    virtual void DoAfterDataReaderOpen();
    // The miscellaneous options' limit (0 without them).
    virtual int ErrorsToAllow();

    TBadFileCreator* BadFileCreator() const { return m_badFile.get(); }

    // The models of the current item; not owned.
    TSourceOptions* SourceOptions = nullptr;
    TDestOptions* DestOptions = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
    TConvertMiscOptions* MiscOptions = nullptr;

    // Chosen by Prepare; not owned (a rows-selection window over the source's reader is kept
    // by the item).
    TDataReader* DataReader = nullptr;
    TDataWriter* DataWriter = nullptr;

protected:
    void ConfigDataReaderWithConvertRowsSelectOptions();
    void CheckColumnCount();
    void LogDescriptions();

private:
    std::unique_ptr<TBadFileCreator> m_badFile;
    std::unique_ptr<TPartRowDataReader> m_partReader;
};
