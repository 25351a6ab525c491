#pragma once
// Creation of objects from a qualified class name: the unit name, a point and the class name
// ("UPostgresDBHelper.TPostgresDBHelper"). A class is found only after it was registered;
// register explicitly at start-up (a static self-registering object in a static library is
// dropped by the linker, and the symptom is "Can not find class type").
//
//   TRttiUtil::RegisterType<TPostgresDBHelper>(QStringLiteral("UPostgresDBHelper"));
//   auto helper = TRttiUtil::CreateObjectAs<TDBHelper>(QStringLiteral("UPostgresDBHelper.TPostgresDBHelper"));
#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>

class TRttiUtil {
public:
    TRttiUtil() = delete;

    using ObjectFactory = std::function<TObject*()>;
    using ComponentFactory = std::function<TComponent*(TComponent* owner)>;

    // Registers T as "<unitName>.<T::staticClassName()>". A component class (derived from
    // TComponent, constructible from its owner) can be made by CreateComponent and, without
    // an owner, by CreateObject; any other class needs a constructor without arguments.
    // Registering a name again replaces its entry.
    template <class T>
    static void RegisterType(const QString& unitName)
    {
        static_assert(std::is_base_of_v<TObject, T>, "classes created by name derive from TObject");
        ObjectFactory object;
        ComponentFactory component;
        if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*>) {
            object = [] { return static_cast<TObject*>(new T(nullptr)); };
            component = [](TComponent* owner) { return static_cast<TComponent*>(new T(owner)); };
        } else if constexpr (std::is_default_constructible_v<T>) {
            object = [] { return static_cast<TObject*>(new T()); };
        }
        RegisterFactory(unitName + u'.' + T::staticClassName(), T::staticClassName(), std::move(object),
                        std::move(component));
    }
    // Makes T findable by its qualified name (the same as RegisterType).
    template <class T>
    static void GetType(const QString& unitName)
    {
        RegisterType<T>(unitName);
    }

    // The general form: either factory may be empty (the class cannot be made that way).
    static void RegisterFactory(const QString& qualifiedName, const QString& className, ObjectFactory object,
                                ComponentFactory component);
    static bool IsRegistered(const QString& qualifiedName);
    static QStringList RegisteredNames();

    // A new object of the named class; the caller owns it. An unknown name logs
    // "Can not find class type: <name>" at error level on Global and raises Exception with
    // the same text. A class without a constructor without arguments raises Exception.
    static std::unique_ptr<TObject> CreateObject(const QString& qualifiedName);
    // A new component of the named class owned by owner (by the caller when owner is null).
    // The same error for an unknown name; a class that is not a component raises
    // EInvalidCast "Cast Error: TObject to TComponent, Real type: <class>".
    static TComponent* CreateComponent(const QString& qualifiedName, TComponent* owner);

    // The object as T (null stays null), else EInvalidCast "Cast Error: TObject to <T>,
    // Real type: <class>" ("TComponent" in place of "TObject" for components).
    template <class T>
    static T* CastTo(TObject* object)
    {
        if (!object)
            return nullptr;
        if (T* t = dynamic_cast<T*>(object))
            return t;
        throw EInvalidCast(castErrorText(object, T::staticClassName()));
    }
    // Takes the object over: the object as T, or freed when the cast fails.
    template <class T>
    static std::unique_ptr<T> CastTo(std::unique_ptr<TObject> object)
    {
        T* t = CastTo<T>(object.get());
        object.release();
        return std::unique_ptr<T>(t);
    }
    // CreateObject followed by CastTo, with their failures.
    template <class T>
    static std::unique_ptr<T> CreateObjectAs(const QString& qualifiedName)
    {
        return CastTo<T>(CreateObject(qualifiedName));
    }
    // CreateComponent followed by CastTo; on a failed cast the component is freed.
    template <class T>
    static T* CreateComponentAs(const QString& qualifiedName, TComponent* owner)
    {
        TComponent* c = CreateComponent(qualifiedName, owner);
        if (T* t = dynamic_cast<T*>(c))
            return t;
        const QString text = castErrorText(c, T::staticClassName());
        delete c;
        throw EInvalidCast(text);
    }

    static QString castErrorText(const TObject* object, const QString& targetClassName);
};
