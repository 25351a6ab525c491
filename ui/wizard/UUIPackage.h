#pragma once
// The UI package of a part of a wizard page: it finds the part's controls on the page form by
// their object names and keeps typed references to them. The three small objects of a page
// part are this package, its view (UDataConvertView.h) and its controller
// (UDataConvertController.h).
//
// InitByForm looks the controls up with FindComponentOrRaise<T> (ui/UComponentLookup.h): a
// missing required control raises "Can not find '<name>' in '<form>'", a control of another
// class "Cast Error: QObject to <class>, Real type: <class>". A package that holds other
// packages forwards InitByForm to them.
//
// Packages are created by qualified name through the session object factory's role classes,
// so they derive from TObject and name themselves with MORVANE_OBJECT.
#include "platform/Object.h"

class QWidget;

class TUIPackage : public TObject {
    MORVANE_OBJECT(TUIPackage)
public:
    TUIPackage() = default;
    // Looks up the package's controls on the form; nothing in the base.
    virtual void InitByForm(QWidget* form) { (void)form; }
};
