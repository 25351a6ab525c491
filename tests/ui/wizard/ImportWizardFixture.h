#pragma once
// What the tests of the one-workbook wizard on the real database share: a database of the
// test's own with the schemas "public" and "s2", logged on through the destination's logon as
// the main window leaves it (with the window run's hooks: the logon's message box, the error
// statistics and the error report), this product's session factory with every real class and
// page, the scripted prompter, an own home, and workbooks made by the test generator.
//
//   TEST_F(ImportWizard, ...) {
//       Sql("create table public.orders (id int primary key, name text, created date)");
//       auto wizard = NewWizard();                      // shown, on its source page
//       ChooseWorkbook(*wizard, OrdersBook("orders.xlsx"));
//   }
//
// The orders workbook: one sheet "Orders" with the header ID, Name, Created and rows
// i = 1..n: i, "Customer i", 2024-03-(i % 28 + 1) as a date cell shown "yyyy-mm-dd" (which the
// date detection names "YYYY-MM-DD").
#include "support/PgTestSchema.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScopedWizardFactory.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBObjectFactory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class QComboBox;
class QPushButton;
class QWidget;
class T1To1Wizard;
class TConvertWizard;
class TOpenExcelDlg;
class TOutputDlg;
class TPreviewSummaryDlg;
class TSetTableDlg;

class ImportWizard : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A statement on the test's database, through the logon's connection.
    void Sql(const QString& statement) const;
    QString Scalar(const QString& statement) const;

    // The orders workbook with n rows, written into the home; its path.
    // firstId: the ID of the first row (then firstId + 1, ...).
    QString OrdersBook(const QString& name, int rows = 3, bool withHeader = true, int firstId = 1) const;
    // A workbook of one sheet with these texts as its header row and one row of numbers.
    QString HeaderBook(const QString& name, const QString& sheet, const QStringList& header) const;

    // A one-workbook wizard from a file, shown (not modal) on its source page.
    std::unique_ptr<T1To1Wizard> NewWizard() const;
    // public.orders made anew with seven rows (1, "old 1", 2020-01-01) .. (7, "old 7", ...), and a
    // wizard of the orders workbook with n rows on the Target page, its load type "Replace".
    std::unique_ptr<T1To1Wizard> ReplaceOrdersWizard(int rows) const;
    static TOpenExcelDlg* SourcePage(T1To1Wizard& wizard);
    static TSetTableDlg* DestPage(TConvertWizard& wizard);
    static TPreviewSummaryDlg* SummaryPage(TConvertWizard& wizard);
    static TOutputDlg* ConvertPage(TConvertWizard& wizard);
    // The workbook chosen on the source page as a user's pick does, with its first sheet
    // and the guessed header.
    static void ChooseWorkbook(T1To1Wizard& wizard, const QString& file);
    // The load type chosen on the Target page ("Replace", ...) as the user's pick does.
    static void ChooseLoadType(TSetTableDlg* dest, const QString& type);
    // The item of that text chosen in a combo box as the user's pick does.
    static void Choose(QComboBox* combo, const QString& text);
    // The page's Next (the frame's current page must be it).
    static void Next(QWidget* page);
    // The shown page of the wizard's frame.
    static QWidget* CurrentPage(TConvertWizard& wizard);
    // "field/format" of each row of the column map, "-" for a row left out.
    static QString Mapped(T1To1Wizard& wizard);

    testenv::PgParams pg;
    ScopedTestHome home;
    QTemporaryDir dir;
    TScriptedPrompter prompter;
    TScopedPrompter usePrompter{&prompter};
    std::unique_ptr<TScopedWizardFactory> wizards;
    std::unique_ptr<ScopedPgDatabase> db;
    std::unique_ptr<TDBObjectFactory> dbFactory;
};
