#include "ui/wizard/UExcelSourceView.h"

#include "engine/excelsource/UDirectExcelReader.h"
#include "engine/excelsource/USheetPreview.h"
#include "platform/Exceptions.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/UPrompter.h"
#include "ui/UWaitCursor.h"
#include "ui/wizard/UExcelSourceUIPackage.h"
#include "ui/wizard/UFillSheetPreviewGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTableWidget>

namespace {

const char* const ExcelFilter = "Excel files (*.xls,*.xlsx,*.xlsb,*.xlsm)|*.xls;*.xlsx;*.xlsb;*.xlsm";

bool isFile(const QString& fileName)
{
    return QFileInfo(fileName).isFile();
}

void showMessage(const QString& text, QWidget* focus)
{
    Prompter().ShowMessage(text);
    if (focus)
        focus->setFocus();
}

QString notExistsText(const QString& fileName)
{
    return QStringLiteral("Excel File: \"") + fileName + QStringLiteral("\" not exists.");
}

// The reader open for the length of a scope.
class TOpenReader {
public:
    explicit TOpenReader(TExcelReader& reader) : m_reader(reader) { m_reader.Open(); }
    ~TOpenReader() { m_reader.Close(); }
    TOpenReader(const TOpenReader&) = delete;
    TOpenReader& operator=(const TOpenReader&) = delete;

private:
    TExcelReader& m_reader;
};

}  // namespace

TExcelSourceView::TExcelSourceView(TExcelSourceUIPackage* package)
    : m_dataFile(package->edtDataFile),
      m_sheet(package->cbbSheet),
      m_rows(package->lblRows),
      m_header(package->chkHeader),
      m_headerNotice(package->lblHeaderNotice),
      m_grid(package->grdSheet),
      m_previewReader(std::make_unique<TDirectExcelReader>())
{
    HookCombo(m_sheet, [this](QObject*) { SheetPicked(); });
    HookCheck(m_header, [this](QObject*) { HeaderClicked(); });
    if (m_dataFile) {
        HookRecentEdit(m_dataFile, [this](QObject*) { FileEdited(); });
        m_dataFile->SetRegKey(RecentKeys::ExcelList());
        m_dataFile->Filter = QLatin1String(ExcelFilter);
        m_dataFile->SetDirectInput(true);
    }
    ShowHeaderNotice(QString());
}

TExcelSourceView::~TExcelSourceView() = default;

TExcelReader& TExcelSourceView::PreviewReader() const
{
    return *m_previewReader;
}

void TExcelSourceView::Changed(QObject* sender)
{
    // Without a workbook there is nothing to report: a box ticked first goes with the file.
    if (!EventsDisabled() && m_sheet->count() > 0)
        DoChange(sender);
}

void TExcelSourceView::FileEdited()
{
    // The page shows the workbook named, or nothing. While a name is typed, its beginnings
    // name no file: nothing to say until Next. Another workbook of the user's: its own guess.
    m_headerChoice.Forget();
    ShowHeaderNotice(QString());
    Clear();
    if (isFile(GetDataFile()))
        LoadWorkbook();
}

void TExcelSourceView::Clear()
{
    TViewEventsOff off(this);
    m_sheet->clear();
    m_header->setChecked(false);
    m_rows->clear();
    ClearSheetPreviewGrid(m_grid);
}

void TExcelSourceView::LoadWorkbook()
{
    const QString fileName = GetDataFile();
    if (fileName.trimmed().isEmpty())
        return;
    if (!isFile(fileName)) {
        showMessage(notExistsText(fileName), m_dataFile);
        return;
    }
    TWaitCursor wait;
    m_previewReader->OpenWorkbook(fileName);
    const QStringList names = m_previewReader->SheetNames();
    m_sheet->clear();
    if (names.isEmpty())
        return;
    m_sheet->addItem(QStringLiteral("All"));
    m_sheet->addItems(names);
    m_sheet->setCurrentIndex(1);
    SheetChanged();
}

void TExcelSourceView::PrepareReader()
{
    m_previewReader->SetFileName(GetDataFile());
    m_previewReader->SetSheetName(m_sheet->currentText());
    m_previewReader->SetHeader(m_header->isChecked());
}

void TExcelSourceView::SheetChanged()
{
    m_rows->clear();
    ClearSheetPreviewGrid(m_grid);
    if (m_sheet->currentIndex() < 0)
        return;
    bool guess = false;
    {
        TWaitCursor wait;
        PrepareReader();
        TOpenReader open(*m_previewReader);
        guess = m_previewReader->HasHeaderGuess();
    }
    const bool header = m_headerChoice.HeaderFor(guess);
    if (header == m_header->isChecked()) {
        ShowPreview();
        Changed(m_sheet);
    } else {
        SetHeaderTick(header);  // its hook shows the preview and reports the change
    }
}

void TExcelSourceView::SheetPicked()
{
    // Another sheet of the user's: its own guess.
    m_headerChoice.Forget();
    ShowHeaderNotice(QString());
    SheetChanged();
}

void TExcelSourceView::SetHeaderTick(bool value)
{
    const QScopedValueRollback<bool> setting(m_settingHeader, true);
    m_header->setChecked(value);
}

void TExcelSourceView::HeaderClicked()
{
    if (!m_settingHeader) {
        m_headerChoice.Choose(m_header->isChecked());
        ShowHeaderNotice(QString());
    }
    RefreshPreview();
    Changed(m_header);
}

void TExcelSourceView::ShowHeaderNotice(const QString& text)
{
    if (!m_headerNotice)
        return;
    m_headerNotice->setText(text);
    m_headerNotice->setVisible(!text.isEmpty());
}

void TExcelSourceView::ShowPreview()
{
    if (m_sheet->count() == 0)
        return;
    PrepareReader();
    TOpenReader open(*m_previewReader);
    m_rows->setText(QString::number(m_previewReader->GetTotalRows()) + QStringLiteral(" Rows"));
    FillSheetPreviewGrid(m_grid, *m_previewReader, PreviewRows);
}

void TExcelSourceView::RefreshPreview()
{
    TWaitCursor wait;
    ShowPreview();
}

QString TExcelSourceView::GetDataFile() const
{
    return m_dataFile ? m_dataFile->FileName() : m_fileName;
}

void TExcelSourceView::SetDataFile(const QString& fileName)
{
    // A workbook the program brings: a tick chosen stays; one that changes is said.
    const bool shown = m_sheet->count() > 0;
    const bool before = m_header->isChecked();
    Clear();
    m_fileName = fileName;
    if (m_dataFile) {
        TViewEventsOff off(this);
        m_dataFile->SetFileName(fileName);
    }
    LoadWorkbook();
    ShowHeaderNotice(shown && m_sheet->count() > 0 ? m_headerChoice.NoticeFor(before, m_header->isChecked()) : QString());
}

QString TExcelSourceView::GetSheetName() const
{
    return m_sheet->currentText();
}

void TExcelSourceView::SetSheetName(const QString& name)
{
    if (name.isEmpty() || m_sheet->count() == 0)
        return;  // no sheet named: the first one stays chosen
    QStringList items;
    for (int i = 0; i < m_sheet->count(); ++i)
        items << m_sheet->itemText(i);
    const int index = IndexOfSheetName(items, name);
    if (index < 0) {
        showMessage(QStringLiteral("Sheet: \"") + name + QStringLiteral("\" not exists."), m_sheet);
        return;
    }
    m_sheet->setCurrentIndex(index);
}

bool TExcelSourceView::GetHeader() const
{
    return m_header->isChecked();
}

void TExcelSourceView::SetHeader(bool value)
{
    // A session's tick: its choice stands as the user's would.
    m_headerChoice.Choose(value);
    ShowHeaderNotice(QString());
    SetHeaderTick(value);
    RefreshPreview();
}

bool TExcelSourceView::IsDataFileEditable() const
{
    // Disabled itself, not merely inside a disabled window.
    return m_dataFile && !m_dataFile->testAttribute(Qt::WA_ForceDisabled);
}

bool TExcelSourceView::Validate()
{
    const QString fileName = GetDataFile();
    if (!IsDataFileEditable()) {
        // The folder page chose the workbook (its first readable one): it must give a sheet too.
        if (fileName.isEmpty())
            return true;
        const QString reason = UnreadableReason();
        if (!reason.isEmpty())
            showMessage(reason, nullptr);
        return reason.isEmpty();
    }
    if (fileName.trimmed().isEmpty()) {
        showMessage(QStringLiteral("Please select data file."), m_dataFile);
        return false;
    }
    if (!isFile(fileName)) {
        showMessage(notExistsText(fileName), m_dataFile);
        return false;
    }
    if (const QString reason = UnreadableReason(); !reason.isEmpty()) {
        showMessage(reason, m_dataFile);
        return false;
    }
    m_dataFile->AddToRecent();
    return true;
}

QString TExcelSourceView::UnreadableReason()
{
    if (m_sheet->count() > 0)
        return QString();
    if (!isFile(GetDataFile()))
        return notExistsText(GetDataFile());
    // No sheet shown: the workbook could not be read when it was named. It is read again (it
    // may have been written whole since); otherwise the reader says why, for the workbook.
    try {
        LoadWorkbook();
        if (m_sheet->count() > 0)
            return QString();
        // Only sheets without rows: the reader names them.
        m_previewReader->SetFileName(GetDataFile());
        m_previewReader->SetSheetName(QString());
        TOpenReader open(*m_previewReader);
    } catch (const std::exception& e) {
        return MessageOf(e);
    }
    return QStringLiteral("No sheet in ") + GetDataFile();
}
