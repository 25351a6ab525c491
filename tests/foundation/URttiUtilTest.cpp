/*
 * Exercises the creation of objects from a text of the form unit.class, and the checked casts
 * built on it. registerTestClasses fills the registry that the lookups use, so each test calls it
 * first, and a repeated registration in one process has to be accepted. Failures arrive as
 * exceptions whose messages are compared whole. A failed lookup is also followed into the log,
 * through an appender attached for that test.
 */
#include "foundation/UDebugHelper.h"
#include "foundation/ULog.h"
#include "foundation/URttiUtil.h"

#include <gtest/gtest.h>

namespace {

class TRttiBase : public TObject {
    MORVANE_OBJECT(TRttiBase)
};
class TRttiDerived : public TRttiBase {
    MORVANE_OBJECT(TRttiDerived)
};
class TRttiOther : public TObject {
    MORVANE_OBJECT(TRttiOther)
};
class TRttiProvider : public TComponent {
    MORVANE_OBJECT(TRttiProvider)
public:
    explicit TRttiProvider(TComponent* owner) : TComponent(owner) {}
};
class TRttiUniProvider : public TComponent {
    MORVANE_OBJECT(TRttiUniProvider)
public:
    explicit TRttiUniProvider(TComponent* owner) : TComponent(owner) {}
};

// TRttiBase and TRttiUniProvider are left out because the tests use them only as cast targets and
// never look them up by name.
void registerTestClasses()
{
    TRttiUtil::RegisterType<TRttiDerived>(QStringLiteral("URttiTest"));
    TRttiUtil::RegisterType<TRttiOther>(QStringLiteral("URttiTest"));
    // TRttiProvider is created by name later on, so asking for its type has to register it just as
    // RegisterType does.
    TRttiUtil::GetType<TRttiProvider>(QStringLiteral("URttiTest"));
}

// Lines of the Global logger that the test appender saw.
class Capture : public TLogAppender {
public:
    QStringList lines;
    void Append(const QString& text) override { lines << text; }
};

}  // namespace

TEST(RttiUtil, CreatesRegisteredClassesByQualifiedName)
{
    registerTestClasses();
    auto a = TRttiUtil::CreateObject(QStringLiteral("URttiTest.TRttiDerived"));
    auto b = TRttiUtil::CreateObject(QStringLiteral("URttiTest.TRttiDerived"));
    ASSERT_TRUE(a && b);
    // Two calls with one name must give two separate instances, not a shared one.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->className(), QStringLiteral("TRttiDerived"));

    auto base = TRttiUtil::CreateObjectAs<TRttiBase>(QStringLiteral("URttiTest.TRttiDerived"));
    EXPECT_EQ(base->className(), QStringLiteral("TRttiDerived"));

    TComponent owner;
    TComponent* c = TRttiUtil::CreateComponent(QStringLiteral("URttiTest.TRttiProvider"), &owner);
    EXPECT_EQ(c->Owner(), &owner);
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(c->className(), QStringLiteral("TRttiProvider"));
    delete c;  // leaves its owner
    EXPECT_EQ(owner.ComponentCount(), 0);
    TRttiUtil::CreateComponent(QStringLiteral("URttiTest.TRttiProvider"), &owner);  // freed by owner
}

TEST(RttiUtil, UnknownNameLogsOneErrorLineAndRaises)
{
    registerTestClasses();
    Capture capture;
    // Declared after capture so that it is destroyed first, while the appender it was given still
    // exists.
    TLogAppenderAttachment attach(TLog::Global(), &capture);
    // Round 0 goes through CreateObject and round 1 through CreateComponent; both must fail with
    // the same text.
    for (int component = 0; component < 2; ++component) {
        // Emptied for each round, so the comparison below would notice a failure that is logged
        // twice.
        capture.lines.clear();
        try {
            if (component)
                TRttiUtil::CreateComponent(QStringLiteral("UNope.TNope"), nullptr);
            else
                TRttiUtil::CreateObject(QStringLiteral("UNope.TNope"));
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Can not find class type: UNope.TNope"));
        }
        EXPECT_EQ(capture.lines, QStringList{QStringLiteral("[error]\tCan not find class type: UNope.TNope")});
    }
    EXPECT_TRUE(TDebugHelper::GetLog().contains(QStringLiteral("Can not find class type: UNope.TNope")));
}

TEST(RttiUtil, CastErrorsNameBothClassesAndTheRealType)
{
    registerTestClasses();
    // The message gives the type the cast starts from, then the target, then the object's own
    // class. The same call reports TObject as the start for a plain object and TComponent for a
    // component.
    struct Case {
        const char* name;
        QString expected;
    } cases[] = {
        {"URttiTest.TRttiOther", QStringLiteral("Cast Error: TObject to TRttiBase, Real type: TRttiOther")},
        {"URttiTest.TRttiProvider", QStringLiteral("Cast Error: TComponent to TRttiBase, Real type: TRttiProvider")},
    };
    for (const Case& c : cases) {
        try {
            TRttiUtil::CreateObjectAs<TRttiBase>(QString::fromLatin1(c.name));
            FAIL() << c.name;
        } catch (const EInvalidCast& e) {
            EXPECT_EQ(e.message(), c.expected);
        }
    }
    // A null pointer passes through the cast as null and raises nothing, since there is no real
    // type to compare.
    EXPECT_EQ(TRttiUtil::CastTo<TRttiBase>(static_cast<TObject*>(nullptr)), nullptr);

    try {
        TRttiUtil::CreateComponentAs<TRttiUniProvider>(QStringLiteral("URttiTest.TRttiProvider"), nullptr);
        FAIL() << "no exception";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cast Error: TComponent to TRttiUniProvider, Real type: TRttiProvider"));
    }
    // A class that is no component cannot be made as one.
    try {
        TRttiUtil::CreateComponent(QStringLiteral("URttiTest.TRttiOther"), nullptr);
        FAIL() << "no exception";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cast Error: TObject to TComponent, Real type: TRttiOther"));
    }
}
