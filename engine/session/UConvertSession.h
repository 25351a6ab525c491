#pragma once
// A conversion session: six option models in a fixed order (convert type, source set,
// destination set, item map, rows selection, miscellaneous), saved to and loaded from the
// session file in that order, and the one convert item that is pointed at each item in turn.
#include "engine/session/UTaskSession.h"

#include <memory>
#include <vector>

class TConvertItem;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TDataConvertModel;
class TDestSetOptions;
class TItemMapOptions;
class TSourceSetOptions;

class TConvertSession : public TTaskSession {
    MORVANE_OBJECT(TConvertSession)
public:
    // Made by TConvertSessionObjectFactory::NewSession, which gives the sets and the item map
    // their classes.
    TConvertSession(TConvertSessionObjectFactory* factory, std::unique_ptr<TConvertTypeOptions> convertTypeOptions);
    ~TConvertSession() override;

    // EndItems first, so the file gets the user's settings even in the middle of a run.
    void SaveToFile(const QString& fileName) override;
    // Loads every model in order, each followed by its AfterLoad; an empty ConvertType then
    // becomes the type registered for the file's extension (any case).
    void LoadFromFile(const QString& fileName) override;
    bool SameAs(TTaskSession* other) override;
    void SaveOptions(const QString& fileName) override;
    // False with a file name; else True when the destination text is empty or there are no
    // items.
    bool IsBlank() override;
    std::unique_ptr<TTaskSession> NewEmptySession() override;
    // "From : " + source text + CR LF + "To : " + destination text.
    QString Describe() override;
    // The source set's SourceName + CR LF + the destination text: the sheet, the columns and
    // the load type are options of the session, not its subject.
    QString Subject() override;

    int ItemCount();
    // What a run log of that path would write into, among the files the session reads (each
    // compared by IsSameFile): "the session file <f>", "the workbook <f>", or for a name not
    // written yet that a folder's scan would take (or a download would write) "a workbook the
    // session would read (<folder or URL>)". Empty when the log may go there (also for an
    // empty path).
    QString RunLogClash(const QString& logFile);
    // Before a run from the command line: SourceStoreType "Url" without a SourceUrl raises
    // "SourceUrl is missing in [Load] of a.xlf, where SourceStoreType is Url ..." (the run would
    // read SourceFile as it stands, perhaps an earlier download). The window asks for the
    // address on its URL page instead.
    void RefuseUrlNotGiven();
    // Why the folders a set-of-workbooks session reads or moves into cannot serve a run now
    // (gone since it was saved, a file, one another); empty when they can or there are none.
    QString FoldersProblem() const;
    // Prepares item i: selects it in the item map, logs the model descriptions, points the
    // convert item at the current models. Raises "Log File can not set to Source Data File."
    // when the session's LogFile is the item's workbook (IsSameFile).
    void ConfigOne(int i);
    // The item configured last was converted (the item map lets later items continue it).
    void ItemConverted();
    // After the last item of a run: the item map undoes what selecting items changed (the
    // load mode of an N-to-1 run goes back to the user's).
    void EndItems();
    // Each model's Describe, in order, at debug level on Global.
    void LogModelDescriptions();
    QString CurrentItemName();
    QString CurrentDestName();

    TConvertTypeOptions* ConvertTypeOptions() const { return m_convertType; }
    TSourceSetOptions* SourceSetOptions() const { return m_sourceSet; }
    TDestSetOptions* DestSetOptions() const { return m_destSet; }
    TItemMapOptions* ItemMapOptions() const { return m_itemMap; }
    TConvertRowsSelectOptions* RowsSelectOptions() const { return m_rowsSelect; }
    TConvertMiscOptions* MiscOptions() const { return m_misc; }
    TConvertItem* ConvertItem() const { return m_item.get(); }
    const std::vector<std::unique_ptr<TDataConvertModel>>& Models() const { return m_models; }
    TConvertSessionObjectFactory* Factory() const { return m_factory; }

private:
    TConvertSessionObjectFactory* m_factory;  // not owned
    std::vector<std::unique_ptr<TDataConvertModel>> m_models;
    TConvertTypeOptions* m_convertType = nullptr;
    TSourceSetOptions* m_sourceSet = nullptr;
    TDestSetOptions* m_destSet = nullptr;
    TItemMapOptions* m_itemMap = nullptr;
    TConvertRowsSelectOptions* m_rowsSelect = nullptr;
    TConvertMiscOptions* m_misc = nullptr;
    std::unique_ptr<TConvertItem> m_item;
};
