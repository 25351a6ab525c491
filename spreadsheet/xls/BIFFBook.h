#pragma once
// The .xls side of a workbook read: the container that runs the record reader over a file
// or over bytes held in memory and keeps what only an .xls workbook has: the file version
// and the list of BIFF sheets (names and positions among the file's sheet entries). The
// cells, strings, formats and sheet names that are shown live in the workbook model.
#include "spreadsheet/model/USmlManager.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TCompoundFile;

class TSheets;

class TBasicSheet {
public:
    explicit TBasicSheet(TSheets* owner, QString name) : m_owner(owner), m_name(std::move(name)) {}
    virtual ~TBasicSheet() = default;

    const QString& Name() const { return m_name; }
    // Renaming to the own name in other letter case keeps the old one. A name that another
    // sheet already took from the file (compared with WideUpper) raises
    // "Sheet name \"%s\" allready exists"; the running default names of sheets whose
    // substream was not read yet never collide.
    void SetName(const QString& name);
    bool NamedFromFile() const { return m_fromFile; }

    // Position of the sheet among the file's sheet entries, set at its BOF.
    int SheetIndex = -1;

private:
    TSheets* m_owner;
    QString m_name;
    bool m_fromFile = false;
};

class TSheet : public TBasicSheet {
public:
    using TBasicSheet::TBasicSheet;
};

class TSheets {
public:
    TSheets() = default;
    TSheets(const TSheets&) = delete;
    TSheets& operator=(const TSheets&) = delete;

    // A new sheet named "Sheet" + (running item counter + 1); a clear keeps the counter.
    TSheet* Add();
    // The sheet at index; outside the list raises EListError.
    TSheet* GetSheet(int index) const;
    int Count() const { return int(m_items.size()); }
    // The first sheet whose name equals the given one under WideUpper, or nullptr.
    TSheet* Find(const QString& name) const;
    void Clear() { m_items.clear(); }

private:
    friend class TBasicSheet;
    std::vector<std::unique_ptr<TSheet>> m_items;
    int m_nextId = 0;
};

class TBIFFBook {
public:
    explicit TBIFFBook(TSmlManager* model);
    TBIFFBook(const TBIFFBook&) = delete;
    TBIFFBook& operator=(const TBIFFBook&) = delete;
    ~TBIFFBook();

    TSmlManager& Model() const { return *m_model; }
    QString FileName;
    // The password that opened an encrypted workbook (the default one when none was given).
    QString Password;

    TExcelVersion Version() const { return m_version; }
    // Also sets the record buffer size: 2080 below version 6, else 8224.
    void SetVersion(TExcelVersion v);
    int BufferSize() const { return m_bufferSize; }

    TSheets& Sheets() { return m_sheets; }
    TSheet* GetSheet(int index) const { return m_sheets.GetSheet(index); }

    // Reads the named file.
    void LoadFromFile();
    // Reads the workbook held in data (a compound file or a plain BIFF file), or the named
    // file when data is null. Exceptions of the reader pass unchanged; afterwards the sheet
    // list holds at least one sheet.
    void LoadFromStream(const QByteArray* data);
    // Reads the workbook stream of a compound file the caller has open, as LoadFromStream.
    void LoadFromCompoundFile(const TCompoundFile& file);
    // One default sheet, version of the last load 0.
    void Clear();

private:
    void Load(const QByteArray* data, const TCompoundFile* file);

    TSmlManager* m_model;
    TExcelVersion m_version = xvExcel97;
    TExcelVersion m_loadedVersion = xvNone;
    int m_bufferSize = 8224;
    TSheets m_sheets;
};
