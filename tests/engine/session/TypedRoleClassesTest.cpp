// The generic role names of the session object factory: a class registered with a typed
// creator is made with the type it serves, through the same role look-up and cast as the
// classes made by name.
#include "engine/options/UConvertMiscOptions.h"
#include "engine/options/UDestOptions.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Remembers the type it was made for.
class TTypedThing : public TConvertMiscOptions {
    MORVANE_OBJECT(TTypedThing)
public:
    explicit TTypedThing(QString type) : Type(std::move(type)) {}
    QString Type;
};

}  // namespace

TEST(TypedRoleClasses, AGenericNameIsMadeWithTheTypeAndCastLikeAnyOther)
{
    TConvertSessionObjectFactory::RegisterTypedClass(
        QStringLiteral("TypedThing"), [](TConvertSessionObjectFactory&, const QString& type) { return new TTypedThing(type); });
    TTollarkSessionObjectFactory factory;
    factory.RegisterSourceTypeClass(QStringLiteral("Txt"), QStringLiteral("Misc"), QStringLiteral("TypedThing"));
    factory.RegisterDestTypeClass(QStringLiteral("Xml"), QStringLiteral("DestOptions"), QStringLiteral("TypedThing"));

    auto thing = factory.NewSourceRole<TTypedThing>(QStringLiteral("Tsv"), QStringLiteral("Misc"));
    EXPECT_EQ(thing->Type, QStringLiteral("Tsv")) << "looked up as \"Txt\", made for the type asked";
    EXPECT_EQ(testenv::messageOf([&] { factory.NewDestOptions(QStringLiteral("Xml")); }),
              QStringLiteral("Cast Error: TObject to TDestOptions, Real type: TTypedThing"));
    TRttiUtil::RegisterType<TConvertMiscOptions>(QStringLiteral("UConvertMiscOptions"));
    factory.RegisterSourceTypeClass(QStringLiteral("Json"), QStringLiteral("Misc"), QStringLiteral("ConvertMiscOptions"));
    EXPECT_EQ(factory.NewSourceRole<TConvertMiscOptions>(QStringLiteral("Json"), QStringLiteral("Misc"))->className(),
              QStringLiteral("TConvertMiscOptions"))
        << "a name without a typed creator is still made by its qualified name";
}
