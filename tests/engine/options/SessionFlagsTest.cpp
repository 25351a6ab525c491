// The flags of a session file, each read by the settings rule wherever it is read: "-1" and
// "1" of saved files and a hand-written "True" are on, "0" and "False" off, missing or empty
// the default; any other text is refused naming file, section, key and text, never taken as
// off.
#include "engine/options/UBlobUnloadOptions.h"
#include "engine/options/UDestFileOptions.h"
#include "engine/options/UDestFolderOptions.h"
#include "engine/options/UExcelSourceOptions.h"
#include "engine/options/UFolderChoiceOptions.h"
#include "engine/options/USourceSchemaOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "platform/IniFile.h"
#include "support/BooleanTextCases.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Place {
    const char* key;
    std::function<bool(const QString& file)> load;  // the model loaded from [Load], its flag
};

template <class T>
std::unique_ptr<T> loaded(const QString& file)
{
    auto model = std::make_unique<T>();
    model->LoadFromFile(file, QStringLiteral("Load"));
    return model;
}

// A folder session's keys as they stand (its load also refuses a DataFolder that is not there).
std::unique_ptr<TFolderChoiceOptions> folderRead(const QString& file)
{
    auto model = std::make_unique<TFolderChoiceOptions>();
    model->ReadFromFile(file, QStringLiteral("Load"));
    return model;
}

const Place kPlaces[] = {
    {"Header", [](const QString& f) { return loaded<TExcelSourceOptions>(f)->Header(); }},
    {"Recursive", [](const QString& f) { return folderRead(f)->Recursive; }},
    {"MoveFiles", [](const QString& f) { return folderRead(f)->MoveFiles; }},
    {"SaveToSqlFileUseUnicode", [](const QString& f) { return loaded<TTableDestOptions>(f)->SqlFileUnicode; }},
    {"ShowViews", [](const QString& f) { return loaded<TSourceSchemaOptions>(f)->ShowViews; }},
    {"ToSeparateFile", [](const QString& f) { return loaded<TBlobUnloadOptions>(f)->ToSeparateFile; }},
    {"ExportBlob", [](const QString& f) { return loaded<TBlobUnloadOptions>(f)->ExportBlob; }},
    {"ExportClob", [](const QString& f) { return loaded<TBlobUnloadOptions>(f)->ExportClob; }},
    {"UseUnicode", [](const QString& f) { return loaded<TDestFileOptions>(f)->UseUnicode; }},
    {"UseUnicode", [](const QString& f) { return loaded<TDestFolderOptions>(f)->UseUnicode; }},
};

}  // namespace

TEST(SessionFlags, EveryFlagReadsEveryTextTheSameOrRefusesIt)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("flags.xlf"));
    for (const Place& p : kPlaces) {
        const QString key = QLatin1String(p.key);
        for (const booleantext::SettingsFlagCase& c : booleantext::kSettingsFlagCases) {
            const QString text = QString::fromUtf8(c.text);
            TIniFile(file).WriteString(QStringLiteral("Load"), key, text);
            bool value = false;
            const QString refused = testenv::messageOf([&] { value = p.load(file); });
            if (c.value >= 0) {
                EXPECT_EQ(refused, QString()) << p.key << " \"" << c.text << "\" " << c.trap;
                EXPECT_EQ(value, c.value == 1) << p.key << " \"" << c.text << "\" " << c.trap;
            } else {
                EXPECT_EQ(refused, QStringLiteral("%1 \"%2\" in [Load] of %3 is not a flag (0 or false: off; 1, -1, any "
                                                  "other number or true: on; empty or missing: off)")
                                       .arg(key, text.trimmed(), file))
                    << c.trap;
            }
        }
        for (const char* none : {"", "  "}) {
            TIniFile(file).WriteString(QStringLiteral("Load"), key, QLatin1String(none));
            EXPECT_FALSE(p.load(file)) << p.key << " empty";
        }
        TIniFile(file).DeleteKey(QStringLiteral("Load"), key);
        EXPECT_FALSE(p.load(file)) << p.key << " missing";
    }
}
