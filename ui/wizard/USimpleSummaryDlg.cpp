/*
 * Lays out the summary page and shows a session's description on it. Both constructors go through
 * Build, which differs only in the middle of the page: a preview grid when one is given, otherwise
 * empty space. The option fields get their ranges and starting values here, and ShowSession
 * touches nothing but the summary text.
 */
#include "ui/wizard/USimpleSummaryDlg.h"

#include "engine/options/UConvertMiscOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/UFilenameEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent) : TSummaryDlg(parent)
{
    setObjectName(QStringLiteral("SimpleSummaryDlg"));
    Build(nullptr, nullptr);
}

// A derived page passes its preview widgets as arguments, so they are created before this base
// exists and cannot yet have the page as parent; Build adopts them. The object name is left to the
// derived class.
TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent, QLabel* previewLabel, QTableWidget* preview)
    : TSummaryDlg(parent)
{
    Build(previewLabel, preview);
}

// Runs once, from a constructor. The two pointers must be both null or both set, since only
// preview is tested.
void TSimpleSummaryDlg::Build(QLabel* previewLabel, QTableWidget* preview)
{
    QWidget* work = BuildPageFrame();
    auto label = [work](const char* name, const QString& text) {
        auto* l = new QLabel(text, work);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto spin = [work](const char* name, int minimum, int value) {
        auto* s = new QSpinBox(work);
        s->setObjectName(QLatin1String(name));
        // The range must come before the value: a new QSpinBox goes from 0 to 99, so a starting
        // value of 100 would be cut to 99.
        s->setRange(minimum, std::numeric_limits<int>::max());
        s->setValue(value);
        s->setMinimumWidth(90);
        return s;
    };
    lbl1 = label("lbl1", QStringLiteral("Summary"));
    memSummary = new QPlainTextEdit(work);
    memSummary->setObjectName(QStringLiteral("memSummary"));
    memSummary->setReadOnly(true);
    memSummary->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Room for three lines plus 14 pixels for the frame and margins: a line spacing of 16 gives
    // 62. Longer text scrolls.
    memSummary->setFixedHeight(memSummary->fontMetrics().lineSpacing() * 3 + 14);
    lbl2 = label("lbl2", QStringLiteral("Convert Rows "));
    cbbConvertRows = new QComboBox(work);
    cbbConvertRows->setObjectName(QStringLiteral("cbbConvertRows"));
    // Qt selects the first item added to an empty combo box, so "All" must stay first.
    cbbConvertRows->addItems({QStringLiteral("All"), QStringLiteral("Part")});
    edtConvertRows = spin("edtConvertRows", 1, 100);
    lblSkipRows = label("lblSkipRows", QStringLiteral("Skip Rows"));
    edtSkipRows = spin("edtSkipRows", 0, 0);
    lblErrorsToAllow = label("lblErrorsToAllow", QStringLiteral("Errors to allow"));
    // The minimum has to be 0, because 0 is the value for no limit.
    edtErrorsToAllow = spin("edtErrorsToAllow", 0, TConvertMiscOptions::DefaultErrorsToAllow);
    edtErrorsToAllow->setToolTip(QStringLiteral("The run stops after this many rejected rows; 0: no limit"));
    Label1 = label("Label1", QStringLiteral("Log File"));
    edtLogFile = new TFilenameEdit(work);
    edtLogFile->setObjectName(QStringLiteral("edtLogFile"));
    lbl2->setBuddy(cbbConvertRows);
    lblSkipRows->setBuddy(edtSkipRows);
    lblErrorsToAllow->setBuddy(edtErrorsToAllow);

    auto* options = new QGridLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->setHorizontalSpacing(8);
    options->setVerticalSpacing(6);
    options->addWidget(lbl2, 0, 0);
    options->addWidget(cbbConvertRows, 0, 1);
    options->addWidget(edtConvertRows, 0, 2);
    options->addWidget(lblSkipRows, 0, 3, Qt::AlignRight);
    options->addWidget(edtSkipRows, 0, 4);
    options->addWidget(lblErrorsToAllow, 1, 0);
    options->addWidget(edtErrorsToAllow, 1, 1);
    options->addWidget(Label1, 2, 0);
    options->addWidget(edtLogFile, 2, 1, 1, 4);
    // The column of the right-aligned "Skip Rows" label takes the spare width, which keeps the
    // label next to its field.
    options->setColumnStretch(3, 1);

    auto* column = new QVBoxLayout(work);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(lbl1);
    column->addWidget(memSummary);
    if (preview) {
        previewLabel->setParent(work);
        preview->setParent(work);
        column->addSpacing(2);
        column->addWidget(previewLabel);
        column->addWidget(preview, 1);
    } else {
        // The summary has a fixed height, so without a preview this stretch takes the spare height
        // and holds the options at the bottom.
        column->addStretch(1);
    }
    column->addSpacing(4);
    column->addLayout(options);

    setTabOrder(cbbConvertRows, edtConvertRows);
    setTabOrder(edtConvertRows, edtSkipRows);
    setTabOrder(edtSkipRows, edtErrorsToAllow);
    setTabOrder(edtErrorsToAllow, edtLogFile);
}

// A null session empties the box. Otherwise each CR LF of the description becomes a single LF
// before the text is shown.
void TSimpleSummaryDlg::ShowSession(TConvertSession* session)
{
    memSummary->setPlainText(session ? session->Describe().replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : QString());
}
