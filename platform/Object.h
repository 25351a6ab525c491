#pragma once
// The root object class: every class that is created by qualified name, cast with a
// checked cast or named in an error text derives from TObject and names itself.
#include <QString>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    // The class name as the program's texts show it ("TPostgresDBHelper").
    virtual QString className() const { return QStringLiteral("TObject"); }
    static QString staticClassName() { return QStringLiteral("TObject"); }
};

// Put at the top of a class body: gives it its name for className() and checked casts.
#define MORVANE_OBJECT(Name)                                                           \
public:                                                                                \
    QString className() const override { return QStringLiteral(#Name); }              \
    static QString staticClassName() { return QStringLiteral(#Name); }               \
                                                                                       \
private:
