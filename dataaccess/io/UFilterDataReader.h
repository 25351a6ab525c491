/*
 * Hands calls straight to the wrapped reader, which alone holds the current row, the header flag
 * and the state of unsettled input. Two filters over one reader therefore move the same position.
 * A subclass overrides the calls whose rows or columns it renumbers and leaves the others to pass
 * through. The inner reader must outlive the filter.
 */
#pragma once
// A reader over another reader (not owned) that forwards everything.
#include "dataaccess/io/UDataReader.h"

class TFilterDataReader : public TDataReader {
    MORVANE_OBJECT(TFilterDataReader)
public:
    explicit TFilterDataReader(TDataReader* inner) : DataReader(inner) {}

    int GetIndex() override { return DataReader->GetIndex(); }
    QString GetPositionText() override { return DataReader->GetPositionText(); }
    bool GetHeader() override { return DataReader->GetHeader(); }
    QStringList GetDescription() override
    {
        return QStringList{QStringLiteral("FilterDataReader class ") + className()} + Prefixed(QStringLiteral(" "), DataReader->GetDescription());
    }
    void Open() override { DataReader->Open(); }
    void Close() override { DataReader->Close(); }
    void GotoIndex(int index) override { DataReader->GotoIndex(index); }
    bool HasNext() override { return DataReader->HasNext(); }
    void Next() override { DataReader->Next(); }
    QString GetColumnName(int column) override { return DataReader->GetColumnName(column); }
    QString GetValue(int column) override { return DataReader->GetValue(column); }
    // Forwarded to its own counterpart: the base version would return GetValue and lose what the
    // inner reader changes for the writer.
    QString FilteredValue(int column) override { return DataReader->FilteredValue(column); }
    void GetCellValue(int column, TCellValue& out) override { DataReader->GetCellValue(column, out); }
    QString ValueText(const TCellValue& value) override { return DataReader->ValueText(value); }
    // The list is indexed by inner column here; a subclass that renumbers columns has to translate
    // it first.
    void SetValuesWithoutText(const std::vector<TCellKinds>& kinds) override { DataReader->SetValuesWithoutText(kinds); }
    // Without this the base would answer false, and the engine would take rows as final that the
    // inner reader may still withdraw.
    bool InputUnsettled() override { return DataReader->InputUnsettled(); }
    void SettleInput() override { DataReader->SettleInput(); }
    void DropUnsettledInput() override { DataReader->DropUnsettledInput(); }
    void ReadRowsOnce(int first, int last) override { DataReader->ReadRowsOnce(first, last); }
    int GetTotalRows() override { return DataReader->GetTotalRows(); }
    int GetColumnCount() override { return DataReader->GetColumnCount(); }
    QString GetSourceDesc() override { return DataReader->GetSourceDesc(); }
    QString GetBadFileName() override { return DataReader->GetBadFileName(); }

    TDataReader* DataReader;
};
